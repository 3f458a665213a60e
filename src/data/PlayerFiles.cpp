// The player's local card, prop and material files: plain XML built in memory, saved into the
// temporary file, enciphered into the target and the temporary file overwritten at once, so the
// plaintext never stays on the device. Both files are the device's own, in its writable folder:
// players who share a build (or a phone's read-only package) never write into its resources.
#include "data/PlayerFiles.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "data/TextCopy.h"
#include "data/TovaData.h"
#include "data/TovaDes.h"
#include "platform/FileUtils.h"
#include "platform/Log.h"

namespace tova {

namespace {

// A relative name, resolved through the file lookup on each write, so the copy the lookup finds
// first decides whether a write may go ahead.
const char* const kTempFile = "ash/temp.xml";

// Each name contains a folder, which the code that cuts a path at its last '/' to create the
// folder relies on. A further player file needs an entry here to get its device copy.
const char* const kDeviceFiles[] = {kTempFile, "xml/playercard.xml", "xml/playerprop.xml",
                                    "xml/playermaterial.xml"};

// A plain prefix test: with the writable folder "/w/", "/w/xml/playercard.xml" is inside and
// "/pkg/xml/playercard.xml" is not.
bool insideWritableFolder(const std::string& path) {
    const std::string& writable = engine::FileUtils::getInstance()->getWritablePath();
    // An empty folder name has to be refused first, because an empty prefix would match every
    // path.
    return !writable.empty() && path.compare(0, writable.size(), writable) == 0;
}

// Where a player file goes: the file the lookup finds when it is the device's own (an update's
// copy, or the one written before), else the same name in the device's writable folder.
std::string playerFileTarget(const std::string& file) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string found = files->fullPathForFilename(file);
    if (!found.empty() && insideWritableFolder(found)) return found;
    // The two parts are joined without a separator, so the writable path has to end in '/'.
    const std::string target = files->getWritablePath() + file;
    // "/w/xml/playercard.xml" is cut to "/w/xml"; the folder must exist before the enciphered file
    // can be opened in it.
    files->createDirectory(target.substr(0, target.rfind('/')));
    return target;
}

// The prefix keeps the result a valid XML element name, which may not start with a digit: "card"
// and 17 give "card17".
std::string rowName(const char* prefix, int32_t number) {
    return prefix + std::to_string(number);
}

// Builds the document with `fillRows`, then saves, enciphers and clears as one pass.
template <class FillRows>
void writePlayerFile(const char* file, const char* rootName, FillRows fillRows) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string temp = files->fullPathForFilename(kTempFile);
    // Without a temporary file nothing is written, and no message is logged; seedDeviceFiles() is
    // what puts one in place.
    if (temp.empty()) return;
    if (!insideWritableFolder(temp)) {
        // The plaintext would pass through a file other players of this build read.
        engine::log("player file %s: no temporary file of this device's own (%s is shared)", file,
                    temp.c_str());
        // Leaves before the temporary file or the target has been touched.
        return;
    }
    const std::string target = playerFileTarget(file);
    // The result is not needed: SaveFile below replaces the whole content, whether or not an older
    // tree was found here.
    TovaData::DelNode(temp, rootName);

    // The document owns every node made with its New... calls and frees them when it goes out of
    // scope, so the row builders delete nothing.
    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(
        doc.NewDeclaration(R"(xml version="1.0" encoding="UTF-8" standalone="yes")"));
    tinyxml2::XMLElement* root = doc.NewElement(rootName);
    doc.InsertEndChild(root);
    // The time is taken once per file, so all rows of one write carry the same stamp.
    fillRows(doc, root, static_cast<int64_t>(std::time(nullptr)));

    TovaDes* des = TovaDes::sharedDesHelper();
    if (doc.SaveFile(temp.c_str()) == tinyxml2::XML_SUCCESS) {
        // Enciphered beside the target and moved over it only when complete, so a failed write
        // leaves the previous file whole.
        const std::string fresh = target + ".new";
        // DES_Encrypt reads the temporary file back from disk, so the save has to come before it
        // and the clearing after it. A result other than 1 is treated as failure: the partial
        // ".new" file goes and the target stays as it was.
        if (des->DES_Encrypt(temp, TovaData::getCData()->desKey, fresh) != 1) {
            std::remove(fresh.c_str());
        } else if (std::rename(fresh.c_str(), target.c_str()) != 0) {
            // Logged before the remove below, which could change errno.
            engine::log("player file %s: cannot replace it: %s", target.c_str(),
                        std::strerror(errno));
            std::remove(fresh.c_str());
        }
    }
    // Also after a failed save: whatever reached the file must not stay there in the clear.
    des->clearFileContent(temp);
}

}  // namespace

// Can be run again at any time: a file the device already has is skipped, so the player's own data
// is not overwritten, and a second run after a complete first one returns 0.
int seedDeviceFiles() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string& writable = files->getWritablePath();
    if (writable.empty()) return 0;
    int copied = 0;
    for (const char* file : kDeviceFiles) {
        const std::string own = writable + file;
        if (files->isFileExist(own)) continue;
        // The device's own copy is known to be absent here, so the lookup can only find the file
        // elsewhere.
        const std::string packaged = files->fullPathForFilename(file);
        if (packaged.empty()) continue;
        const engine::Data bytes = files->getFileData(packaged);
        files->createDirectory(own.substr(0, own.rfind('/')));
        std::FILE* out = std::fopen(own.c_str(), "wb");
        bool written = out != nullptr;
        if (out) {
            // A short write counts as failure; for an empty file fwrite returns 0, which equals
            // the size, so the empty copy counts as written.
            written = std::fwrite(bytes.getBytes(), 1, bytes.getSize(), out) == bytes.getSize();
            // fclose stands first so that the stream is closed even after a short write. It also
            // flushes the buffer, so a full disk may show only here.
            written = std::fclose(out) == 0 && written;
            // A partial copy left behind would pass the existence test on the next run and never
            // be replaced.
            if (!written) std::remove(own.c_str());
        }
        if (!written) {
            engine::log("player file %s: cannot make the device's copy: %s", own.c_str(),
                        std::strerror(errno));
            // One file's failure does not stop the others from being copied.
            continue;
        }
        ++copied;
    }
    return copied;
}

// Each card becomes a row such as <card17 seq="17" data="..." count="0"> with a single <info>
// child holding the card's values. readPlayerCardFile() reads this layout back, so attribute names
// must be changed in both places together.
void TovaData::createCardXMLFile(const std::vector<CardInfo>& cards) {
    writePlayerFile("xml/playercard.xml", "CardBag",
                    [&](tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* root, int64_t now) {
                        int count = 0;
                        for (const CardInfo& card : cards) {
                            tinyxml2::XMLElement* row =
                                doc.NewElement(rowName("card", card.seq).c_str());
                            row->SetAttribute("seq", card.seq);
                            // Despite its name, "data" holds the time of the write in seconds.
                            row->SetAttribute("data", now);
                            // The row's position in the file, counted from 0, not a quantity.
                            row->SetAttribute("count", count++);
                            tinyxml2::XMLElement* info = doc.NewElement("info");
                            info->SetAttribute("id", card.id);
                            info->SetAttribute("sex", card.sex);
                            info->SetAttribute("country", card.country);
                            info->SetAttribute("name", card.name);
                            info->SetAttribute("lv", card.lv);
                            info->SetAttribute("base_attack", card.atk);
                            info->SetAttribute("group", card.group);
                            info->SetAttribute("star", card.star);
                            info->SetAttribute("skill_id", card.skill);
                            info->SetAttribute("class", card.cardClass);
                            info->SetAttribute("exp", card.exp);
                            // The spelling is part of the file format; the reader asks for exactly
                            // this name.
                            info->SetAttribute("priveide_exp", card.pexp);
                            info->SetAttribute("base_hp", card.hp);
                            row->InsertEndChild(info);
                            root->InsertEndChild(row);
                        }
                    });
}

// Same layout as the card file, with the id naming the row. The row's "count" is its position
// while "num" in <info> is the quantity: a second prop with id 5, held 12 times, gives <prop5
// propId="5" count="1"> with num="12". Props that share an id are not merged; each gets its own
// row.
void TovaData::createPropXMLFile(const std::vector<PropInfo>& props) {
    writePlayerFile("xml/playerprop.xml", "PropBag",
                    [&](tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* root, int64_t now) {
                        int count = 0;
                        for (const PropInfo& prop : props) {
                            tinyxml2::XMLElement* row =
                                doc.NewElement(rowName("prop", prop.id).c_str());
                            row->SetAttribute("propId", prop.id);
                            row->SetAttribute("data", now);
                            row->SetAttribute("count", count++);
                            tinyxml2::XMLElement* info = doc.NewElement("info");
                            info->SetAttribute("id", prop.id);
                            info->SetAttribute("name", prop.name);
                            info->SetAttribute("num", prop.count);
                            row->InsertEndChild(info);
                            root->InsertEndChild(row);
                        }
                    });
}

// Follows the prop file's layout: "count" numbers the rows from 0, and "num" carries how many of
// the material there are.
void TovaData::createMaterialXMLFile(const std::vector<MaterialInfo>& materials) {
    writePlayerFile("xml/playermaterial.xml", "MaterialBag",
                    [&](tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* root, int64_t now) {
                        int count = 0;
                        for (const MaterialInfo& material : materials) {
                            tinyxml2::XMLElement* row =
                                doc.NewElement(rowName("material", material.id).c_str());
                            row->SetAttribute("materialId", material.id);
                            row->SetAttribute("data", now);
                            row->SetAttribute("count", count++);
                            tinyxml2::XMLElement* info = doc.NewElement("info");
                            info->SetAttribute("id", material.id);
                            info->SetAttribute("name", material.name);
                            info->SetAttribute("num", material.count);
                            row->InsertEndChild(info);
                            root->InsertEndChild(row);
                        }
                    });
}

// Depth first, the element itself before its children, so the first match in document order wins
// and an outer element hides a namesake inside it. `out` is set only on success.
bool TovaData::GetNodePointerByName(tinyxml2::XMLElement* element, const std::string& name,
                                    tinyxml2::XMLElement*& out) {
    // Lets callers pass the root of a document that has none.
    if (!element) return false;
    if (name == element->Name()) {
        out = element;
        return true;
    }
    for (tinyxml2::XMLElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement())
        if (GetNodePointerByName(child, name, out)) return true;
    return false;
}

// Returns 1 only when the match was the root element and the file was saved without it; every
// other outcome gives 0, so 0 does not tell whether the file changed.
int TovaData::DelNode(const std::string& path, const std::string& name) {
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) return 0;
    tinyxml2::XMLElement* root = doc.RootElement();
    tinyxml2::XMLElement* found = nullptr;
    if (!GetNodePointerByName(root, name, found)) return 0;
    if (found == root) {
        doc.DeleteChild(root);
        return doc.SaveFile(path.c_str()) == tinyxml2::XML_SUCCESS ? 1 : 0;
    }
    // Frees the element with its whole subtree; `found` must not be used after this.
    found->Parent()->DeleteChild(found);
    doc.SaveFile(path.c_str());
    return 0;
}

// `cards` changes only on success; on each failure path it keeps its content and `error` gets the
// reason.
bool readPlayerCardFile(const std::string& path, const std::string& key,
                        std::vector<CardInfo>& cards, std::string& error) {
    const engine::Data bytes = engine::FileUtils::getInstance()->getFileData(path);
    if (bytes.isNull()) {
        error = "cannot read " + path;
        return false;
    }
    const engine::Data plain =
        TovaDes::sharedDesHelper()->DES_Decrypt_ByChar(bytes.getBytes(), key, bytes.getSize());
    tinyxml2::XMLDocument doc;
    // The null test comes first so that Parse is not given an empty result. A wrong key usually
    // shows up here, as text that is not XML.
    if (plain.isNull() || doc.Parse(reinterpret_cast<const char*>(plain.getBytes()),
                                    plain.getSize()) != tinyxml2::XML_SUCCESS) {
        error = path + " does not decipher to XML with this key";
        return false;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root || std::string(root->Name()) != "CardBag") {
        error = path + " is not a card bag";
        return false;
    }
    std::vector<CardInfo> read;
    // Row names differ from card to card ("card17", "card18"), so the walk takes every child
    // element and does not check its name.
    for (const tinyxml2::XMLElement* row = root->FirstChildElement(); row;
         row = row->NextSiblingElement()) {
        const tinyxml2::XMLElement* info = row->FirstChildElement("info");
        // A row without <info> is skipped without an error, so fewer cards than rows may come
        // back.
        if (!info) continue;
        CardInfo card;
        // A missing seq or id reads as -1, which keeps it apart from a real 0; the other numbers
        // fall back to 0.
        card.seq = row->IntAttribute("seq", -1);
        card.id = info->IntAttribute("id", -1);
        // Attribute() gives null when the name is missing, so copyText has to be able to take
        // that.
        copyText(card.name, info->Attribute("name"));
        card.sex = info->IntAttribute("sex");
        card.country = info->IntAttribute("country");
        card.lv = info->IntAttribute("lv");
        card.atk = info->IntAttribute("base_attack");
        card.group = info->IntAttribute("group");
        card.star = info->IntAttribute("star");
        card.skill = info->IntAttribute("skill_id");
        card.cardClass = info->IntAttribute("class");
        card.exp = info->IntAttribute("exp");
        card.pexp = info->IntAttribute("priveide_exp");
        card.hp = info->IntAttribute("base_hp");
        read.push_back(card);
    }
    // The caller's former cards move into `read` and are freed on return; nothing is appended to
    // them.
    cards.swap(read);
    return true;
}

}  // namespace tova
