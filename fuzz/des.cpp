// The two ciphers of protected files over arbitrary bytes: DES in memory with the store's key and
// with a key from the input, XXTEA resources (marked or not), and the protected-resource decoder
// with an ".xml" name and with another.
#include "FuzzSupport.h"
#include "data/TovaData.h"
#include "data/TovaDes.h"

using namespace tova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratch();
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    const std::string key = in.text(16);
    const std::string body = in.rest();
    const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());

    TovaDes* des = TovaDes::sharedDesHelper();
    switch (mode % 4) {
        case 0:
            des->DES_Decrypt_ByChar(bytes, key, body.size());
            des->DES_Decrypt_ByChar(bytes, TovaData::getCData()->desKey, body.size());
            break;
        case 1: {
            // What is enciphered must come back whole.
            const engine::Data sealed = des->DES_Encrypt_ByChar(bytes, key, body.size());
            const engine::Data plain =
                des->DES_Decrypt_ByChar(sealed.getBytes(), key, sealed.getSize());
            if (plain.toString() != body.substr(0, plain.getSize())) std::abort();
            break;
        }
        case 2: {
            ResourcesDecode::sharedDecode()->decodeData(engine::Data::fromString(body));
            // The same bytes behind the marker of the settings in force.
            const std::string marked = Settings::get().xxteaMarker + body;
            ResourcesDecode::sharedDecode()->decodeData(engine::Data::fromString(marked));
            ResourcesDecode own;
            own.setXXTeaKey(reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                            reinterpret_cast<const unsigned char*>("m"), 1);
            own.decodeData(engine::Data::fromString("m" + body));
            // With a key, what is sealed must come back whole.
            const engine::Data sealed = own.encodeData(bytes, body.size());
            if (own.isKeySet() && own.decodeData(sealed).toString() != body) std::abort();
            break;
        }
        default:
            decodeProtectedResource("xml/card_dt.xml", engine::Data::fromString(body));
            decodeProtectedResource("ui/picture.png", engine::Data::fromString(body));
            decodeProtectedResource(key, engine::Data::fromString(body));
            break;
    }
    return 0;
}
