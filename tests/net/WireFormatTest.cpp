/*
 * Checks the two sides of the socket wire format: building outgoing frames and cutting a received
 * byte stream back into messages, with the ByteBuffer beneath them. Expected frames are assembled
 * by the local frame helper, so the layout is spelled out a second time here and a change to it
 * must be made in both places. The extraction tests push chunks through a Receiver, whose buffer
 * keeps an unfinished frame between reads while finished messages collect in arrival order. The
 * ByteBuffer tests then pin byte order, cursor movement and the exact text printed when an
 * operation is refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "net/ByteBuffer.h"
#include "net/Message.h"
#include "net/SocketClient.h"

using namespace tova;

namespace {

// Copies by iterator instead of through a C string, so NUL bytes inside a frame survive and take
// part in the comparison.
std::string bytes(const std::vector<char>& v) {
    return std::string(v.begin(), v.end());
}

// Runs `operation` with standard output captured and returns what it printed.
std::string printedBy(const std::function<void()>& operation) {
    // Text still waiting in stdio's buffer would otherwise be written after the redirection and
    // counted as output of the operation. The second flush pushes what the operation printed into
    // the capture before it is read.
    fflush(stdout);
    testing::internal::CaptureStdout();
    operation();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// A frame as the server writes it.
std::string frame(int command, const std::string& body) {
    // The explicit count fixes the marker at five bytes. With the four zero bytes after it, the
    // length word starts at offset 9 and the command at 13, which makes a header of 17 bytes.
    std::string out("\x4E\x25\x26\x30\x09", 5);
    out.append(4, '\0');
    // The length word counts the command id and the body, but not the 13 bytes up to and including
    // itself. A body of 9 bytes therefore gives 13, while the whole frame has 26.
    const auto length = SocketClient::intToByte(static_cast<int>(body.size()) + 4);
    const auto id = SocketClient::intToByte(command);
    out.append(reinterpret_cast<const char*>(length.data()), 4);
    out.append(reinterpret_cast<const char*>(id.data()), 4);
    return out + body;
}

// Feeds `stream` into a receive buffer in reads of the given sizes and collects the frames.
struct Receiver {
    // Outlives the single feed call, so the bytes of an incomplete frame are still there when the
    // next chunk arrives.
    ByteBuffer buffer{SocketClient::kBufferSize};
    std::vector<MessageRef> frames;

    // Imitates a socket read: the bytes land at the current position, the position is left alone,
    // and extractFrames is told how many arrived. Nothing checks the room here, so a chunk must
    // not be larger than what is free behind the position.
    FrameStatus feed(const std::string& chunk) {
        std::memcpy(buffer.getBuffer() + buffer.getPosition(), chunk.data(), chunk.size());
        return extractFrames(buffer, static_cast<int>(chunk.size()),
                             [this](Message* m) { frames.emplace_back(m); });
    }
};

}  // namespace

TEST(WireFormat, OutgoingFrameLayout) {
    MessageRef m(SocketClient::constructMessage("{\"6\":666}", 666));
    const std::string expected = frame(666, "{\"6\":666}");
    // An outgoing message keeps the complete frame, header included, in its data. A received one
    // holds just the body and a closing NUL, as the extraction tests show.
    EXPECT_EQ(bytes(m->data), expected);
    EXPECT_EQ(m->datalength(), 9 + 17);
    EXPECT_EQ(SocketClient::bytesToInt(m->length), 9 + 4);
    EXPECT_EQ(m->commandId(), 666);

    // The body ends at its first NUL; an empty body is a bare header.
    const char withNul[] = "ab\0cd";
    // Five characters are passed but the text is taken as a C string, so "ab" is sent and the
    // length word becomes 2 + 4 = 6.
    MessageRef cut(SocketClient::constructMessage(withNul, 7));
    EXPECT_EQ(bytes(cut->data), frame(7, "ab"));
    MessageRef empty(SocketClient::constructMessage("", -5));
    EXPECT_EQ(bytes(empty->data), frame(-5, ""));
    EXPECT_EQ(empty->datalength(), 17);
}

TEST(WireFormat, IntegerHelpersAreBigEndian) {
    // -2 is 0xFFFFFFFE in two's complement, and the most significant byte comes first. A negative
    // value shows that the sign bits survive the split into bytes.
    const auto b = SocketClient::intToByte(-2);
    EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.end()),
              (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFE}));
    const unsigned char word[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(SocketClient::bytesToInt(word), 0x12345678);
}

TEST(WireFormat, LocalErrorMessageHoldsTheTextInUtfForm) {
    MessageRef m(
        SocketClient::constructErrorMessage(-1010, "net connect failed,check net connect"));
    EXPECT_EQ(m->commandId(), -1010);
    // A locally made error skips the frame layout: its data is a two-byte big-endian count, here 0
    // and 36, followed by the 36 characters. The length field stays 0 because no frame was
    // received.
    EXPECT_EQ(m->data.size(), 2u + 36u);
    EXPECT_EQ(m->data[0], 0);
    EXPECT_EQ(m->data[1], 36);
    EXPECT_EQ(m->errorText(), "net connect failed,check net connect");
    EXPECT_EQ(SocketClient::bytesToInt(m->length), 0);
}

TEST(FrameExtraction, ReturnsBodyWithNulAndKeepsOrderOverReads) {
    Receiver r;
    const std::string first = frame(211, "{\"result\":1}");
    const std::string second = frame(212, "{}");
    // Two frames in one read.
    ASSERT_EQ(r.feed(first + second), FrameStatus::Ok);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[0]->commandId(), 211);
    // The 12 body bytes are followed by an added NUL, which lets body() be used as a C string.
    // datalength() still reports the size on the wire, 17 + 12 = 29.
    EXPECT_EQ(r.frames[0]->data.size(), 13u);
    EXPECT_STREQ(r.frames[0]->body(), "{\"result\":1}");
    EXPECT_EQ(r.frames[0]->data.back(), '\0');
    EXPECT_EQ(r.frames[1]->commandId(), 212);
    EXPECT_EQ(r.frames[0]->datalength(), static_cast<int>(first.size()));

    // One frame over three reads: nothing until its last byte is there.
    const std::string third = frame(999, "{\"playerId\":7}");
    // The frame has 17 + 14 = 31 bytes, cut into 10, 10 and 11. The second cut falls inside the
    // body, so even a complete header must not deliver anything yet; an unfinished frame still
    // reports Ok.
    EXPECT_EQ(r.feed(third.substr(0, 10)), FrameStatus::Ok);
    EXPECT_EQ(r.feed(third.substr(10, 10)), FrameStatus::Ok);
    EXPECT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.buffer.getPosition(), 20);
    EXPECT_EQ(r.feed(third.substr(20)), FrameStatus::Ok);
    ASSERT_EQ(r.frames.size(), 3u);
    EXPECT_STREQ(r.frames[2]->body(), "{\"playerId\":7}");
    // Once the last frame is consumed the buffer is back in its starting state, with the full
    // capacity open to the next read.
    EXPECT_EQ(r.buffer.getPosition(), 0);
    EXPECT_EQ(r.buffer.getLimit(), SocketClient::kBufferSize);
}

TEST(FrameExtraction, AnySplitOfAStreamGivesTheSameFrames) {
    // Frames of many sizes, cut into reads at arbitrary points (a fixed seed keeps it repeatable).
    std::string stream;
    std::vector<std::string> bodies;
    unsigned seed = 12345;
    auto next = [&seed](unsigned bound) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform
        // with a 32-bit unsigned. The shift drops the low bits, which repeat with short periods in
        // a generator of this kind.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    for (int i = 0; i < 200; ++i) {
        bodies.push_back(std::string(next(3000), static_cast<char>('a' + i % 26)));
        stream += frame(i + 1, bodies.back());
    }
    Receiver r;
    for (size_t at = 0; at < stream.size();) {
        const size_t free = static_cast<size_t>(r.buffer.remaining());
        // A read is limited by the rest of the stream, the free space and a random size from 1 to
        // 9000. The free space cannot run out: the longest frame is 2999 + 17 = 3016 bytes, so an
        // unfinished one leaves most of the buffer open.
        const size_t n = std::min<size_t>({stream.size() - at, free, 1 + next(9000)});
        ASSERT_EQ(r.feed(stream.substr(at, n)), FrameStatus::Ok);
        at += n;
    }
    ASSERT_EQ(r.frames.size(), bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(r.frames[i]->commandId(), static_cast<int>(i) + 1);
        EXPECT_EQ(r.frames[i]->data.size(), bodies[i].size() + 1);
        EXPECT_EQ(std::string(r.frames[i]->body()), bodies[i]);
    }
    EXPECT_EQ(r.buffer.getPosition(), 0);
}

TEST(FrameExtraction, MarkerAndReservedAreNotChecked) {
    Receiver r;
    std::string odd = frame(5, "x");
    odd[0] = 'Z';
    // Offset 6 is the second reserved byte, after five marker bytes and reserved[0]. Both altered
    // bytes must come through unchanged in the message.
    odd[6] = 1;
    ASSERT_EQ(r.feed(odd), FrameStatus::Ok);
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0]->marker[0], 'Z');
    EXPECT_EQ(r.frames[0]->reserved[1], 1);
    EXPECT_STREQ(r.frames[0]->body(), "x");
}

TEST(FrameExtraction, BufferSizeIsTheLargestFrame) {
    // The header takes 17 of the 61440 bytes, which leaves 61423 for the body. A frame of exactly
    // that size fills the buffer to its last byte and must still be delivered.
    const int largestBody = SocketClient::kBufferSize - 17;
    Receiver whole;
    const std::string big = frame(214, std::string(static_cast<size_t>(largestBody), 'a'));
    ASSERT_EQ(big.size(), 61440u);
    EXPECT_EQ(whole.feed(big.substr(0, 30000)), FrameStatus::Ok);
    EXPECT_EQ(whole.feed(big.substr(30000)), FrameStatus::Ok);
    ASSERT_EQ(whole.frames.size(), 1u);
    EXPECT_EQ(std::strlen(whole.frames[0]->body()), static_cast<size_t>(largestBody));

    // One byte more can never fit: refused as soon as its header is there.
    Receiver tooLong;
    const std::string header = frame(214, std::string(static_cast<size_t>(largestBody + 1), 'a'));
    // The refusal rests on the length word alone. Waiting for the body would never end, because
    // the buffer would be full one byte before the frame is complete.
    EXPECT_EQ(tooLong.feed(header.substr(0, 17)), FrameStatus::TooLong);
    EXPECT_TRUE(tooLong.frames.empty());
}

TEST(FrameExtraction, LengthWordBelowFourIsRefused) {
    Receiver r;
    std::string bad = frame(5, "");
    bad[12] = 3;  // length 3: a body of -1 bytes
    // The status is the same as for an oversized frame, and the valid frame behind the bad one is
    // not delivered: without a usable length there is no telling where the next frame starts.
    EXPECT_EQ(r.feed(bad + frame(6, "{}")), FrameStatus::TooLong);
    EXPECT_TRUE(r.frames.empty());

    Receiver emptyBody;
    EXPECT_EQ(emptyBody.feed(frame(6, "")), FrameStatus::Ok);
    ASSERT_EQ(emptyBody.frames.size(), 1u);
    EXPECT_STREQ(emptyBody.frames[0]->body(), "");
}

TEST(ByteBuffer, WritesAndReadsBigEndian) {
    ByteBuffer b(64);
    b.putByte('A');
    // put(int) keeps the low eight bits, so 0x142 is stored as 0x42.
    b.put(0x142);  // one byte: 0x42
    b.putBoolean(true);
    b.putShort(-2);
    b.putInt(0x01020304);
    b.putFloat(1.5f);
    b.putLong(-3);
    b.putUTF("hi");
    b.putUTF("");
    // Writes at an absolute index and leaves the position alone, which is why the sum below does
    // not include these four bytes.
    b.setIntAt(0x0A0B0C0D, 40);
    EXPECT_EQ(b.getPosition(), 1 + 1 + 1 + 2 + 4 + 4 + 8 + 4 + 2);
    const std::string head(b.getBuffer(), 27);
    EXPECT_EQ(head, std::string("A\x42\x01\xFF\xFE\x01\x02\x03\x04\x3F\xC0\x00\x00"
                                "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFD\x00\x02hi\x00\x00",
                                27));
    // The argument is an offset from the position: 40 - 27 = 13 reads the integer at index 40
    // without moving.
    EXPECT_EQ(b.getLength(40 - b.getPosition()), 0x0A0B0C0D);
    EXPECT_EQ(b.getLength(64 - b.getPosition()), 0);  // past the limit: 0
    b.flip();
    EXPECT_EQ(b.getByte(), 'A');
    EXPECT_EQ(b.get(), 0x42);
    EXPECT_TRUE(b.getBoolean());
    EXPECT_EQ(b.getShort(), -2);
    EXPECT_EQ(b.getInt(), 0x01020304);
    EXPECT_EQ(b.getFloat(), 1.5f);
    EXPECT_EQ(b.getLong(), -3);
    EXPECT_EQ(b.getUTF(), "hi");
    EXPECT_EQ(b.getUTF(), "");
    EXPECT_EQ(b.remaining(), 0);
    // Flipping had set the limit to 27. Clearing opens the buffer again without erasing it, so the
    // integer stored at index 40 can still be read.
    b.clear();
    b.setPosition(40);
    EXPECT_EQ(b.getInt(), 0x0A0B0C0D);
}

TEST(ByteBuffer, GetShortSignExtends) {
    const char raw[] = {'\xFF', '\xFE'};
    ByteBuffer b(raw, 0, 2);
    // Without sign extension the two bytes would read as 65534.
    EXPECT_EQ(b.getShort(), -2);
}

TEST(ByteBuffer, ArraysCarryTheirCount) {
    ByteBuffer b(128);
    b.putArray(std::vector<int32_t>{1, -1});
    b.putArray(std::vector<std::string>{"ab", ""});
    b.putArray(std::vector<bool>{true, false});
    // 1 << 40 does not fit in 32 bits, so writing or reading the elements as int would show up
    // here.
    b.putArray(std::vector<int64_t>{1LL << 40});
    b.flip();
    std::vector<int32_t> ints;
    std::vector<std::string> texts;
    std::vector<bool> flags;
    std::vector<int64_t> longs;
    b.getArray(ints);
    b.getArray(texts);
    b.getArray(flags);
    b.getArray(longs);
    EXPECT_EQ(ints, (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(texts, (std::vector<std::string>{"ab", ""}));
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(longs, (std::vector<int64_t>{1LL << 40}));

    // A forged count larger than the bytes left reads nothing.
    ByteBuffer forged(8);
    // The first integer plays the element count. Just four bytes follow it, so the count has to be
    // checked against them before anything is allocated or read.
    forged.putInt(1000000);
    forged.putInt(5);
    forged.flip();
    std::vector<int32_t> none;
    forged.getArray(none);
    EXPECT_TRUE(none.empty());
}

TEST(ByteBuffer, CursorOperations) {
    ByteBuffer b(8);
    b.put("abcdef", 0, 6);
    b.flip();
    b.get();
    b.get();
    // Two of the six bytes have been read. The remaining four are kept, the position goes behind
    // them, and the limit returns to the capacity, ready for more writes.
    b.compact();  // "cdef" moves to the front
    EXPECT_EQ(b.getPosition(), 4);
    EXPECT_EQ(b.getLimit(), 8);
    EXPECT_EQ(std::string(b.getBuffer(), 4), "cdef");
    EXPECT_EQ(bytes(b.toByteArray()), "cdef");

    // With position 0 nothing moves and the position becomes the old limit.
    ByteBuffer c(8);
    c.put("xyz", 0, 3);
    c.flip();
    c.compact();
    EXPECT_EQ(c.getPosition(), 3);
    EXPECT_EQ(c.getLimit(), 8);
    EXPECT_EQ(std::string(c.getBuffer(), 3), "xyz");

    ByteBuffer lines("one\ntwo", 0, 7);
    EXPECT_EQ(lines.getLine(), "one");
    EXPECT_EQ(lines.getPosition(), 4);
    EXPECT_EQ(lines.getLine(), "two");
    // The last line has no newline, yet the position moves past where one would stand: 7 bytes,
    // position 8. A further call then yields an empty text.
    EXPECT_EQ(lines.getPosition(), 8);
    EXPECT_EQ(lines.getLine(), "");
}

TEST(ByteBuffer, EveryRefusedOperationPrintsItsDiagnosticAndKeepsThePosition) {
    struct Case {
        const char* name;
        std::function<void(ByteBuffer&)> operation;
        std::string expected;
    };
    // Each buffer has capacity 8 and position 7 (one byte free), limit 8 for writes; reads run
    // on a buffer whose limit is its position + 1.
    const std::vector<Case> writes = {
        {"put(bytes)", [](ByteBuffer& b) { b.put("ab", 0, 2); },
         "error -ByteBuffer::put(const char* bytes,int offset,int len)---position=7,len=2,"
         "capacity=8\n"},
        {"putShort", [](ByteBuffer& b) { b.putShort(1); },
         "error -ByteBuffer::putShort---position=7,len=2,capacity=8\n"},
        {"putInt", [](ByteBuffer& b) { b.putInt(1); },
         "error ByteBuffer::putInt--position=7,len=4,capacity=8\n"},
        {"putFloat", [](ByteBuffer& b) { b.putFloat(1); },
         "error -ByteBuffer::putFloat---position=7,len=4,capacity=8\n"},
        {"putLong", [](ByteBuffer& b) { b.putLong(1); },
         "error ByteBuffer::putLong-position=7,len=8,capacity=8\n"},
        {"putUTF", [](ByteBuffer& b) { b.putUTF("a"); },
         "error ByteBuffer::putUTF----position=7,len=3,capacity=8\n"},
        {"setIntAt", [](ByteBuffer& b) { b.setIntAt(1, 5); },
         "error ByteBuffer::setIntAt--index=5,len=4,capacity=8\n"},
    };
    for (const Case& c : writes) {
        ByteBuffer b(8);
        b.setPosition(7);
        // The contents are compared as well as the position, so a write that stores part of its
        // value before refusing would be noticed.
        const std::string before(b.getBuffer(), 8);
        EXPECT_EQ(printedBy([&] { c.operation(b); }), c.expected) << c.name;
        EXPECT_EQ(b.getPosition(), 7) << c.name;
        EXPECT_EQ(std::string(b.getBuffer(), 8), before) << c.name;
    }
    const std::vector<Case> fullWrites = {
        {"putByte", [](ByteBuffer& b) { b.putByte('x'); },
         "error ByteBuffer::putByte----position=8,len=1,capacity=8\n"},
        {"put(int)", [](ByteBuffer& b) { b.put(1); },
         "error ByteBuffer::put---position=8,len=1,capacity=8\n"},
        {"putBoolean", [](ByteBuffer& b) { b.putBoolean(true); },
         "error putBoolean position+len> limit------------position=8,len=1,capacity=8\n"},
    };
    for (const Case& c : fullWrites) {
        ByteBuffer b(8);
        b.setPosition(8);
        EXPECT_EQ(printedBy([&] { c.operation(b); }), c.expected) << c.name;
        EXPECT_EQ(b.getPosition(), 8) << c.name;
    }
    const std::vector<Case> reads = {
        {"get()", [](ByteBuffer& b) { EXPECT_EQ(b.get(), 0); },
         "error ByteBuffer::get() position+1> limit------------position=2,limit=2\n"},
        {"getByte", [](ByteBuffer& b) { EXPECT_EQ(b.getByte(), 0); },
         "error ByteBuffer::getByte() position+1> limit------------position=2,limit=2\n"},
        {"getBoolean", [](ByteBuffer& b) { EXPECT_FALSE(b.getBoolean()); },
         "error ByteBuffer::getBoolean() position+1> limit------------position=2,limit=2\n"},
        {"getShort", [](ByteBuffer& b) { EXPECT_EQ(b.getShort(), 0); },
         "error ByteBuffer::getShort() position+2> limit------------position=2,limit=2\n"},
        {"getInt", [](ByteBuffer& b) { EXPECT_EQ(b.getInt(), 0); },
         "error ByteBuffer::getInt() position+4> limit------------position=2,limit=2\n"},
        {"getFloat", [](ByteBuffer& b) { EXPECT_EQ(b.getFloat(), 0.0f); },
         "error ByteBuffer::getFloat() position+4> limit------------position=2,limit=2\n"},
        {"getLong", [](ByteBuffer& b) { EXPECT_EQ(b.getLong(), 0); },
         "error ByteBuffer::getLong() position+8> limit------------position=2,limit=2\n"},
        {"get(bytes)",
         [](ByteBuffer& b) {
             char out[4] = {'q', 'q', 'q', 'q'};
             b.get(out, 1, 3);
             // A refused block read zeroes the three requested bytes and leaves out[0], which lies
             // before the offset, untouched.
             EXPECT_EQ(std::string(out, 4), std::string("q\0\0\0", 4));
         },
         "error ByteBuffer::get(char* bytes,int offset,int len) position+len> "
         "limit------------position=2,len=3,limit=2\n"},
    };
    for (const Case& c : reads) {
        ByteBuffer b("\x01\x02\x03\x04\x05\x06\x07\x08", 0, 8);
        // Position and limit both end up at 2, so even a one-byte read is refused. Nonzero bytes
        // lie behind the limit, which would expose a read that ignored it.
        b.setPosition(2);
        b.flip();  // limit 2
        b.setPosition(2);
        EXPECT_EQ(printedBy([&] { c.operation(b); }), c.expected) << c.name;
        EXPECT_EQ(b.getPosition(), 2) << c.name;
    }

    // setPosition beyond the limit prints and still moves; outside the array it stays.
    ByteBuffer b(8);
    b.flip();  // limit 0
    EXPECT_EQ(printedBy([&] { b.setPosition(5); }),
              "error ByteBuffer::setPosition p> limit------------p=5,limit=0\n");
    EXPECT_EQ(b.getPosition(), 5);
    // Index 9 lies outside the 8-byte array, so the position stays at 5. Position 8 would be
    // allowed, as the full-buffer cases above use it.
    printedBy([&] { b.setPosition(9); });
    EXPECT_EQ(b.getPosition(), 5);

    // Operations without a diagnostic stay silent and keep the position as well.
    ByteBuffer quiet("\x00\x05xy", 0, 4);
    // The prefix announces five bytes but two follow. The position returns to the prefix, not
    // behind it, so the same text could be tried again.
    EXPECT_EQ(printedBy([&] { EXPECT_EQ(quiet.getUTF(), ""); }), "");
    EXPECT_EQ(quiet.getPosition(), 0);
    unsigned char four[4] = {9, 9, 9, 9};
    quiet.setPosition(2);
    // Two bytes are left where four are wanted. The target's old 9 is replaced by 0, so a short
    // read does not leave stale data there.
    quiet.getAsBytes(four);
    EXPECT_EQ(four[0], 0);
    EXPECT_EQ(quiet.getPosition(), 2);
}

// An empty text still writes its length prefix, which keeps the fields behind it aligned for the
// reader.
TEST(ByteBuffer, PutUtfOfTheEmptyTextWritesTwoZeroBytes) {
    ByteBuffer b(4);
    b.putUTF("");
    EXPECT_EQ(bytes(b.toByteArray()), std::string("\0\0", 2));
}
