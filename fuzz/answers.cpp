// The dispatcher's answer handling: a run of mailbox entries, each an id (mostly from the
// catalogue of answers and local errors) and an arbitrary body, handled one after the other over
// a store with a character and a few bag cards. No scene runs: the pop-up only logs.
#include "FuzzSupport.h"
#include "base/Ref.h"
#include "data/TableLoader.h"
#include "data/TovaData.h"
#include "net/SocketProtocolManager.h"

using namespace tova;

namespace {

const int kIds[] = {1,   2,   3,   999, 201, 211, 212,   213,   214,   215,   217,   218,  219,
                    220, 222, 252, 253, 255, 256, 262,   264,   301,   302,   351,   303,  304,
                    313, 315, 401, 402, 501, 502, 503,   504,   505,   506,   507,   508,  509,
                    0,   -1,  100, 221, 254, 316, -1001, -1005, -1009, -1010, -1999, -2000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool loaded = [] {
        fuzz::scratch();
        loadAllTables();
        return true;
    }();
    (void)loaded;
    TovaData* store = TovaData::getCData();
    fuzz::resetPlayer(store);

    fuzz::Input in(data, size);
    // Entries: an id byte (the catalogue, or a raw id after 0xff), a two-byte length, the body.
    while (in.left() > 0) {
        const uint8_t pick = in.byte();
        const int id = pick == 0xff ? in.i32() : kIds[pick % (sizeof kIds / sizeof kIds[0])];
        size_t length = in.u16();
        if (length > in.left()) length = in.left();
        std::string body;
        for (size_t i = 0; i < length; ++i) body.push_back(static_cast<char>(in.byte()));
        SocketProtocolManager::handleEntry(id, body);
    }
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
