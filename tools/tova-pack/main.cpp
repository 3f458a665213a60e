// tova-pack: enciphers and deciphers the game's protected files, and packs the content folder
// into the form the game reads at run time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "data/Settings.h"
#include "data/TovaDes.h"
#include "scene/CompressedTexture.h"
#include "shell/ContentCheck.h"

namespace fs = std::filesystem;

namespace {

// Exit statuses: 0 is success, 1 a command that could not do its work, 2 a command line that makes
// no sense.
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

const char kUsage[] =
    "usage: tova-pack [--key K] [--marker M] COMMAND ARGS\n"
    "\n"
    "commands:\n"
    "  des-encrypt IN OUT    encipher IN into OUT with the DES key\n"
    "  des-decrypt IN OUT    decipher the DES-protected IN into OUT\n"
    "  xxtea-wrap IN OUT     write the marker and the XXTEA ciphertext of IN into OUT\n"
    "  xxtea-unwrap IN OUT   decode the XXTEA-protected IN into OUT\n"
    "  content SRC DST       pack the content folder SRC into the resource folder DST: every\n"
    "                        *.xml under xml/, language/ and xinshouyindao/ is DES-enciphered,\n"
    "                        ash/temp.xml is written cleared, README.md files are left out and\n"
    "                        every other file is copied as it is\n"
    "  content SRC DST ART   the same, then the drawn art ART over it: the compressed textures\n"
    "                        (*.pvr.ccz) are sealed with the texture key and the card faces\n"
    "                        under card/medium/ XXTEA-protected; the rest is copied\n"
    "  check DIR             check the plain content folder DIR as the game will read it: every\n"
    "                        id a table names exists, every layout holds the widgets its screen\n"
    "                        uses, every text the code looks up is there; one line per fault\n"
    "                        (file: row or widget: field: what is wrong), status 1 when any\n"
    "  check DIR ART         the same, and every picture DIR names is in DIR or in the drawn\n"
    "                        art ART (the build's art/)\n"
    "\n"
    "options:\n"
    "  --key K       the key to use (default: des_key or xxtea_key of the settings)\n"
    "  --marker M    the XXTEA marker (default: xxtea_marker of the settings)\n"
    "  --help        show this text\n"
    "\n"
    "The settings are read as the game reads them (TOVA_SETTINGS, the resource folder's\n"
    "tova.conf, the TOVA_* environment variables).\n";

// The have flags decide between an option and the settings. parse() refuses empty values, so a set
// flag means a non-empty string.
struct Options {
    bool haveKey = false;
    std::string key;
    bool haveMarker = false;
    std::string marker;
    std::vector<std::string> args;  // the command and its operands
};

// Prints the message and returns the status, so that callers can report and leave in one return
// statement.
int usageError(const std::string& message) {
    std::fprintf(stderr, "tova-pack: %s\nTry 'tova-pack --help'.\n", message.c_str());
    return kBadUsage;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "tova-pack: %s\n", message.c_str());
    return kFailed;
}

// `path` opened for reading (-1 with `error` when it cannot be, or is no regular file) and its
// size.
int openRegular(const std::string& path, struct stat& st, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = "cannot read " + path + ": " +
                (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

// The whole file in one sized read; a folder or anything else that is not a regular file is
// named in the error, as is a file that cannot be opened or read.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    struct stat st {};
    const int fd = openRegular(path, st, error);
    bool ok = fd >= 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        errno = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (done != bytes.size()) {
            error = "cannot read " + path + ": " +
                    (errno ? std::strerror(errno) : "it became shorter while being read");
            ok = false;
        }
        ::close(fd);
    }
    return ok;
}

bool writeFile(const std::string& path, const engine::Data& data, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(data.getBytes()),
                  static_cast<std::streamsize>(data.getSize()));
    // Closed by hand so that an error while flushing the last buffered bytes shows in the check
    // below; the destructor would swallow it.
    if (out) out.close();
    if (!out) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Only a view of the string's own bytes: the pointer holds as long as the string lives unchanged.
const unsigned char* bytesOf(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::string desKey(const Options& options) {
    return options.haveKey ? options.key : tova::Settings::get().desKey;
}

// The tool's own decoder, so that --key and --marker never touch the game's shared one.
bool makeXXTea(const Options& options, tova::ResourcesDecode& coder, std::string& error) {
    // Key and marker fall back separately, so --key can be combined with the marker of the
    // settings, and the other way round.
    const tova::Settings& settings = tova::Settings::get();
    const std::string key = options.haveKey ? options.key : settings.xxteaKey;
    const std::string marker = options.haveMarker ? options.marker : settings.xxteaMarker;
    coder.setXXTeaKey(bytesOf(key), key.size(), bytesOf(marker), marker.size());
    if (!coder.isKeySet())
        error =
            "no XXTEA key and marker (set xxtea_key and xxtea_marker, or pass --key and --marker)";
    return coder.isKeySet();
}

// The DES commands go through their input a piece at a time (DES enciphers each 8-byte block by
// itself), so a file of any size takes the same memory.
constexpr size_t kStreamPiece = size_t{1} << 16;  // a whole number of blocks

// Reads `path` piece by piece into `write(bytes, size, last)`; false (with `error`) when it cannot
// be read whole or `write` fails. `whole` is the input's size as it was opened.
template <class Write>
bool streamFile(const std::string& path, uint64_t& whole, std::string& error, Write write) {
    struct stat st {};
    const int fd = openRegular(path, st, error);
    if (fd < 0) return false;
    bool ok = true;
    whole = static_cast<uint64_t>(st.st_size);
    std::vector<unsigned char> piece(kStreamPiece);
    for (uint64_t left = whole; ok && (left > 0 || whole == 0);) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
        size_t done = 0;
        errno = 0;
        while (done < want) {
            const ssize_t n = ::read(fd, piece.data() + done, want - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (done != want) {
            error = "cannot read " + path + ": " +
                    (errno ? std::strerror(errno) : "it became shorter while being read");
            ok = false;
            break;
        }
        left -= want;
        ok = write(piece.data(), want, left == 0);
        if (whole == 0) break;
    }
    ::close(fd);
    return ok;
}

// Runs `stream` into a file beside `out` that takes its place once whole (so IN may be OUT) and is
// removed when the stream fails, as if never written.
template <class Stream>
int toFile(const std::string& out, Stream stream) {
    const std::string part = out + ".part";
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    if (!file) return failure("cannot write " + out + ": " + std::strerror(errno));
    std::string error;
    auto put = [&](const unsigned char* bytes, size_t size) {
        file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        if (!file) error = "cannot write " + out + ": " + std::strerror(errno);
        return bool(file);
    };
    bool ok = stream(put, error);
    file.close();
    if (ok && !file) {
        error = "cannot write " + out + ": " + std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(part.c_str(), out.c_str()) != 0) {
        error = "cannot write " + out + ": " + std::strerror(errno);
        ok = false;
    }
    if (ok) return 0;
    std::remove(part.c_str());
    return failure(error);
}

int desEncrypt(const Options& options, const std::string& in, const std::string& out) {
    const std::string key = desKey(options);
    return toFile(out, [&](auto& put, std::string& error) {
        uint64_t whole = 0;
        // Every piece but the last is whole blocks: only the last one is padded.
        return streamFile(in, whole, error, [&](const unsigned char* bytes, size_t size, bool) {
            const engine::Data cipher =
                tova::TovaDes::sharedDesHelper()->DES_Encrypt_ByChar(bytes, key, size);
            return put(cipher.getBytes(), cipher.getSize());
        });
    });
}

int desDecrypt(const Options& options, const std::string& in, const std::string& out) {
    const std::string key = desKey(options);
    struct stat st {};
    if (::stat(in.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size % 8 != 0)
        return failure(in + " is not DES-protected: " + std::to_string(st.st_size) +
                       " bytes is not a whole number of 8-byte blocks");
    return toFile(out, [&](auto& put, std::string& error) {
        uint64_t whole = 0;
        return streamFile(in, whole, error, [&](unsigned char* bytes, size_t size, bool last) {
            if (size % 8 != 0) {
                error = in + " is not DES-protected: it changed while being read";
                return false;
            }
            const size_t plain =
                tova::TovaDes::sharedDesHelper()->DES_Decrypt_InPlace(bytes, size / 8, key, last);
            return put(bytes, plain);
        });
    });
}

int xxteaWrap(const Options& options, const std::string& in, const std::string& out) {
    std::string error;
    tova::ResourcesDecode coder;
    // Comes before any file is read, so a missing key is reported even when the input does not
    // exist.
    if (!makeXXTea(options, coder, error)) return failure(error);
    std::vector<unsigned char> plain;
    if (!readFile(in, plain, error)) return failure(error);
    const engine::Data cipher = coder.encodeData(plain.data(), plain.size());
    // Tested before writeFile, which truncates: after a failure an existing OUT keeps its content.
    if (cipher.isNull()) return failure(in + " is too large for the XXTEA length word");
    return writeFile(out, cipher, error) ? 0 : failure(error);
}

int xxteaUnwrap(const Options& options, const std::string& in, const std::string& out) {
    std::string error;
    tova::ResourcesDecode coder;
    if (!makeXXTea(options, coder, error)) return failure(error);
    std::vector<unsigned char> cipher;
    if (!readFile(in, cipher, error)) return failure(error);
    // Tested apart from the decoding, so that a file without the marker gets a different message
    // from one whose length word makes no sense.
    if (!coder.isMarked(cipher.data(), cipher.size()))
        return failure(in + " is not XXTEA-protected: it does not start with the marker");
    const engine::Data plain =
        coder.decodeData(engine::Data::fromBytes(cipher.data(), cipher.size()));
    if (plain.isNull())
        return failure(in + " does not decode: its length word is out of range (wrong key?)");
    return writeFile(out, plain, error) ? 0 : failure(error);
}

// The folders whose XML files the game reads DES-protected.
bool isProtectedTable(const fs::path& relative) {
    // The comparison is case-sensitive. "xml/a/b.xml" is a table, while "ash/b.xml" and
    // "xml/b.XML" are copied unchanged. This test also keeps an empty path away from the begin()
    // below.
    if (relative.extension() != ".xml") return false;
    const std::string top = relative.begin()->string();
    return top == "xml" || top == "language" || top == "xinshouyindao";
}

bool isInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    // Resolves links and ".." also for a path whose last parts do not exist yet, as is usual for a
    // new resource folder.
    const fs::path p = fs::weakly_canonical(path, ec);
    const fs::path f = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    // Compares whole path components, so "/a/bc" is not inside "/a/b", which a plain string prefix
    // would claim. The folder counts as inside itself.
    const auto mismatch = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return mismatch.first == f.end();
}

// The pictures the game loads through the protected-image loader.
bool isProtectedPicture(const fs::path& relative) {
    auto part = relative.begin();
    return relative.extension() == ".png" && part != relative.end() && *part == "card" &&
           ++part != relative.end() && *part == "medium";
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Copies the drawn art over the packed content, sealing and protecting what the game opens so.
// Both keys are the settings' (--key names the tables' DES key here).
int packArt(const std::string& art, const std::string& dst) {
    std::error_code ec;
    if (!fs::is_directory(art, ec)) return failure("art folder " + art + " does not exist");
    tova::ResourcesDecode coder;
    std::string error;
    if (!makeXXTea(Options{}, coder, error)) return failure(error);
    const std::array<uint32_t, 4>& textureKey = tova::Settings::get().textureKey;
    int sealed = 0, protectedPictures = 0, copied = 0;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator walk(art, ec), end; walk != end; walk.increment(ec)) {
        if (ec) return failure("cannot read " + art + ": " + ec.message());
        if (walk->is_regular_file(ec)) files.push_back(walk->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const fs::path relative = file.lexically_relative(art);
        if (relative.filename().string().front() == '.') continue;  // the build's stamp
        const fs::path target = fs::path(dst) / relative;
        if (!fs::create_directories(target.parent_path(), ec) && ec)
            return failure("cannot create " + target.parent_path().string() + ": " + ec.message());
        std::vector<unsigned char> bytes;
        if (!readFile(file.string(), bytes, error)) return failure(error);
        engine::Data out;
        if (endsWith(relative.string(), ".pvr.ccz")) {
            if (!engine::sealCompressedTexture(bytes, textureKey.data(), error))
                return failure(file.string() + ": " + error);
            out = engine::Data::fromBytes(bytes.data(), bytes.size());
            ++sealed;
        } else if (isProtectedPicture(relative)) {
            out = coder.encodeData(bytes.data(), bytes.size());
            if (out.isNull()) return failure(file.string() + " is too large for XXTEA");
            ++protectedPictures;
        } else {
            out = engine::Data::fromBytes(bytes.data(), bytes.size());
            ++copied;
        }
        if (!writeFile(target.string(), out, error)) return failure(error);
    }
    std::printf("tova-pack: art: %d textures sealed, %d pictures protected, %d files copied\n",
                sealed, protectedPictures, copied);
    return 0;
}

// Stops at the first error it reports and leaves what was written until then. Files already in the
// destination that have no counterpart in the source are not removed.
int packContent(const Options& options, const std::string& src, const std::string& dst) {
    std::error_code ec;
    if (!fs::is_directory(src, ec)) return failure("content folder " + src + " does not exist");
    // Otherwise the walk below could come upon its own output and pack it again.
    if (isInside(dst, src))
        return failure("the resource folder " + dst + " lies inside the content folder " + src);
    // create_directories also returns false when the folder is already there; only an error code
    // makes that a failure.
    if (!fs::create_directories(dst, ec) && ec)
        return failure("cannot create " + dst + ": " + ec.message());

    tova::TovaDes* des = tova::TovaDes::sharedDesHelper();
    const std::string key = desKey(options);
    const fs::path temp = fs::path("ash") / "temp.xml";
    std::string error;
    int tables = 0, copied = 0;
    fs::recursive_directory_iterator walk(src, ec), end;
    if (ec) return failure("cannot read " + src + ": " + ec.message());
    for (; walk != end; walk.increment(ec)) {
        if (ec) return failure("cannot read " + src + ": " + ec.message());
        // The path below the source decides both the treatment and the place: with SRC "content"
        // and DST "out", "content/xml/a.xml" becomes "xml/a.xml", is enciphered and lands in
        // "out/xml/a.xml".
        const fs::path relative = walk->path().lexically_relative(src);
        const fs::path target = fs::path(dst) / relative;
        // The walk yields a folder before its contents, so the target folder exists by the time
        // its files are written.
        if (walk->is_directory(ec)) {
            if (!fs::create_directories(target, ec) && ec)
                return failure("cannot create " + target.string() + ": " + ec.message());
            continue;
        }
        // README.md is left out at any depth, but temp.xml only under ash/, where a cleared one is
        // made after the walk.
        if (!walk->is_regular_file(ec) || relative.filename() == "README.md" || relative == temp)
            continue;
        std::vector<unsigned char> bytes;
        if (!readFile(walk->path().string(), bytes, error)) return failure(error);
        engine::Data out;
        if (isProtectedTable(relative)) {
            out = des->DES_Encrypt_ByChar(bytes.data(), key, bytes.size());
            ++tables;
        } else {
            out = engine::Data::fromBytes(bytes.data(), bytes.size());
            ++copied;
        }
        if (!writeFile(target.string(), out, error)) return failure(error);
    }

    // The table loaders decipher into this file and clear it again after each pass.
    const fs::path tempTarget = fs::path(dst) / temp;
    // The source may have no ash folder, in which case the walk has not created one.
    if (!fs::create_directories(tempTarget.parent_path(), ec) && ec)
        return failure("cannot create " + tempTarget.parent_path().string() + ": " + ec.message());
    // clearFileContent reports success as 1, unlike the bool helpers here.
    if (des->clearFileContent(tempTarget.string()) != 1)
        return failure("cannot write " + tempTarget.string());
    std::printf("tova-pack: %d tables enciphered, %d files copied into %s\n", tables, copied,
                dst.c_str());
    return 0;
}

// The content checker of the library over a plain content folder: nothing printed for a good one.
int checkFolder(const std::string& dir, const std::string& art) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return failure("content folder " + dir + " does not exist");
    if (!art.empty() && !fs::is_directory(art, ec))
        return failure("art folder " + art + " does not exist");
    // The engine's file look-up takes a relative search path from the resource folder, not from
    // here.
    const std::vector<tova::ContentFinding> findings = tova::checkContent(
        fs::absolute(dir, ec).string(), art.empty() ? art : fs::absolute(art, ec).string());
    for (const tova::ContentFinding& finding : findings)
        std::printf("%s\n", tova::describe(finding).c_str());
    return findings.empty() ? 0 : kFailed;
}

// Parses the options (anywhere on the line) and the operands; returns -1 to go on.
int parse(int argc, char** argv, Options& options) {
    // Starts at 1 to pass over the program name. Arguments are handled in order, so an error
    // before --help wins over it.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--key" || arg == "--marker") {
            if (i + 1 >= argc) return usageError("option " + arg + " needs a value");
            // The next argument is taken whatever it looks like: "--key --marker" makes "--marker"
            // the key. When an option is repeated, the last value counts.
            const std::string value = argv[++i];
            if (value.empty()) return usageError("option " + arg + " needs a non-empty value");
            if (arg == "--key") {
                options.haveKey = true;
                options.key = value;
            } else {
                options.haveMarker = true;
                options.marker = value;
            }
            continue;
        }
        // A lone "-" is an ordinary operand. A file name that starts with a dash has to be written
        // as "./-name".
        if (arg.size() > 1 && arg[0] == '-') return usageError("unknown option " + arg);
        options.args.push_back(arg);
    }
    return -1;
}

int run(int argc, char** argv) {
    Options options;
    if (const int done = parse(argc, argv, options); done >= 0) return done;
    if (options.args.empty()) return usageError("no command given");
    const std::string& command = options.args[0];
    using Command = int (*)(const Options&, const std::string&, const std::string&);
    struct Entry {
        const char* name;
        Command run;
    };
    static const Entry kCommands[] = {{"des-encrypt", desEncrypt},
                                      {"des-decrypt", desDecrypt},
                                      {"xxtea-wrap", xxteaWrap},
                                      {"xxtea-unwrap", xxteaUnwrap},
                                      {"content", packContent}};
    if (command == "content" && options.args.size() == 4) {
        if (const int failed = packContent(options, options.args[1], options.args[2]))
            return failed;
        if (isInside(options.args[2], options.args[3]) ||
            isInside(options.args[3], options.args[1]))
            return failure("the art folder " + options.args[3] +
                           " must lie outside the content and resource folders");
        return packArt(options.args[3], options.args[2]);
    }
    if (command == "check") {
        if (options.args.size() != 2 && options.args.size() != 3)
            return usageError("check takes one or two operands");
        return checkFolder(options.args[1], options.args.size() == 3 ? options.args[2] : "");
    }
    for (const Entry& entry : kCommands) {
        if (command != entry.name) continue;
        if (options.args.size() != 3) return usageError(command + " takes two operands");
        return entry.run(options, options.args[1], options.args[2]);
    }
    return usageError("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
    // What the commands cannot answer themselves (memory, the file system library) still ends in
    // a message and a failure status, never in an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return failure(e.what());
    }
}
