#include "Http.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cctype>

#include "Net.h"
#include "Util.h"

namespace devserver {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    size_t b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

void reply(int fd, int status, const char* reason, const std::string& body,
           const char* type = "text/plain; charset=utf-8", bool headOnly = false) {
    std::string head =
        "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    sendAll(fd, headOnly ? head : head + body);
}

}  // namespace

void HttpService::serve(int fd, const std::string& peer) const {
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::string data;
    size_t headerEnd = std::string::npos;
    char buf[4096];
    while (headerEnd == std::string::npos) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        data.append(buf, static_cast<size_t>(n));
        headerEnd = data.find("\r\n\r\n");
        if (headerEnd == std::string::npos && data.size() > kMaxHeader) {
            reply(fd, 431, "Request Header Fields Too Large", "");
            logLine("http " + peer + " header too large");
            return;
        }
    }
    std::string head = data.substr(0, headerEnd);
    std::string body = data.substr(headerEnd + 4);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t s1 = requestLine.find(' ');
    size_t s2 = s1 == std::string::npos ? s1 : requestLine.find(' ', s1 + 1);
    if (s2 == std::string::npos || requestLine.compare(s2 + 1, 5, "HTTP/") != 0) {
        reply(fd, 400, "Bad Request", "");
        logLine("http " + peer + " bad request line");
        return;
    }
    std::string method = requestLine.substr(0, s1);
    std::string target = requestLine.substr(s1 + 1, s2 - s1 - 1);
    size_t query = target.find('?');
    std::string path = target.substr(0, query);
    const std::string shown = printable(path);  // what the log may show of it

    size_t length = 0;
    bool expectContinue = false;
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        pos = end + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = lower(trim(line.substr(0, colon)));
        std::string value = trim(line.substr(colon + 1));
        if (name == "content-length") {
            if (value.empty() || value.size() > 9 ||
                !std::all_of(value.begin(), value.end(), ::isdigit)) {
                reply(fd, 400, "Bad Request", "");
                logLine("http " + peer + " " + printable(method) + " " + shown + " bad length");
                return;
            }
            length = std::stoul(value);
        } else if (name == "transfer-encoding") {
            reply(fd, 411, "Length Required", "");
            logLine("http " + peer + " " + printable(method) + " " + shown +
                    " chunked body refused");
            return;
        } else if (name == "expect" && lower(value) == "100-continue") {
            expectContinue = true;
        }
    }
    if (length > kMaxBody) {
        reply(fd, 413, "Payload Too Large", "");
        logLine("http " + peer + " " + printable(method) + " " + shown + " body too large");
        return;
    }
    if (expectContinue && body.size() < length) sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    while (body.size() < length) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        body.append(buf, static_cast<size_t>(n));
    }
    body.resize(length);

    const std::string prefix = "/tova-account/";
    if (path.compare(0, prefix.size(), prefix) == 0) {
        if (method != "POST") {
            reply(fd, 405, "Method Not Allowed", "");
            logLine("http " + peer + " " + printable(method) + " " + shown + " 405");
            return;
        }
        std::string action = path.substr(prefix.size());
        static const char* actions[] = {"login", "fastlogin", "reg", "channelreg",
                                        "createPayOrder"};
        if (std::find(std::begin(actions), std::end(actions), action) == std::end(actions)) {
            reply(fd, 404, "Not Found", "");
            logLine("http " + peer + " POST " + shown + " 404");
            return;
        }
        std::string summary, answer;
        try {
            Db db(dbPath_);
            answer = accounts_.handle(db, action, body, summary);
        } catch (const std::exception& e) {
            summary = action + " failed: " + e.what();
            answer = "0";
        }
        reply(fd, 200, "OK", answer);
        logLine("http " + peer + " " + summary + " -> " + answer.substr(0, 2));
        return;
    }
    if (path == "/versionAndroid.txt" || path == "/ResourcesAndroid.zip") {
        if (method != "GET" && method != "HEAD") {
            reply(fd, 405, "Method Not Allowed", "");
        } else if (!update_) {
            reply(fd, 404, "Not Found", "", "text/plain; charset=utf-8", method == "HEAD");
        } else if (path == "/versionAndroid.txt") {
            reply(fd, 200, "OK", update_->version, "text/plain; charset=utf-8", method == "HEAD");
        } else {
            reply(fd, 200, "OK", update_->zip, "application/zip", method == "HEAD");
        }
        logLine("http " + peer + " " + printable(method) + " " + shown +
                (update_ ? " 200" : " 404"));
        return;
    }
    reply(fd, 404, "Not Found", "");
    logLine("http " + peer + " " + printable(method) + " " + shown + " 404");
}

}  // namespace devserver
