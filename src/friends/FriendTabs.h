#pragma once

#include <string>
#include <vector>

#include "data/TovaRecords.h"
#include "ui/Screen.h"

namespace engine {
class Layout;
class ListView;
class TextField;
}  // namespace engine

namespace tova {

// What the three tab layers of the social screen share: a list view whose rows are copies of
// the layout's "Panel_muban", one row per player of a store list, the friendship card of each row
// opening the card detail, and the row an action was asked for, removed or marked when its answer
// comes.
//
// A row is found again by the widget, never by the index written on it: rows before it may have
// gone since it was filled.
class FriendListTab : public Screen<GlobeLayer> {
protected:
    FriendListTab(const ScreenUses& uses, WidgetAt<engine::ListView> list,
                  WidgetAt<engine::Layout> model)
        : Screen(uses), listAt_(list), modelAt_(model) {}
    ~FriendListTab() override;

    // Binds the list view and makes the template its item model.
    void bindList();
    // The players the rows show, in row order.
    virtual std::vector<FriendInfo>* players() const = 0;
    // Inserts a row for `player` at `index` with `actions` (the row's action buttons) and its
    // "Label_denglu" number.
    void insertRow(size_t index, const FriendInfo& player,
                   const std::vector<WidgetAt<engine::Button>>& actions, int number);
    // The row holding a widget of it, or null.
    engine::Widget* rowOf(engine::Ref* widget) const;
    // Remembers the row and the player of an action button for its answer.
    bool rememberAction(engine::Ref* button);
    // Removes the remembered row from the list view.
    void removeRememberedRow();
    void forgetRow();

    void cardTouch(engine::Ref* sender);
    // Gives the row's action buttons their handlers; called once per row by insertRow.
    virtual void bindRow(engine::Widget* row) = 0;

    engine::ListView* list_ = nullptr;
    engine::Layout* template_ = nullptr;
    engine::Widget* row_ = nullptr;  // retained while an action waits for its answer
    int fid_ = -1;

private:
    WidgetAt<engine::ListView> listAt_;
    WidgetAt<engine::Layout> modelAt_;
};

// The friend list: asks for it on opening (501); a row's button ends that friendship (507).
class Haoyouliebiao : public FriendListTab {
public:
    static const ScreenUses kUses;
    static Haoyouliebiao* create();
    Haoyouliebiao();
    bool init() override;

    void receiveFriendList(engine::Ref* object);
    void jiechuTouch(engine::Ref* sender);
    void receiveDelFriend(engine::Ref* object);

protected:
    std::vector<FriendInfo>* players() const override;
    void bindRow(engine::Widget* row) override;
};

// The requests received: asks for them on opening (508); accept (503) or refuse (504).
class Haoyouqingqiu : public FriendListTab {
public:
    static const ScreenUses kUses;
    static Haoyouqingqiu* create();
    Haoyouqingqiu();
    bool init() override;

    void receiveFriendReqs(engine::Ref* object);
    void jieshouTouch(engine::Ref* sender);
    void jujueTouch(engine::Ref* sender);
    void receiveAccept(engine::Ref* object);
    void receiveRefuse(engine::Ref* object);
    // Removes every request of the remembered player, moving them to the friends on an accept.
    void delListItemAfterDeal(bool accepted);

protected:
    std::vector<FriendInfo>* players() const override;
    void bindRow(engine::Widget* row) override;
};

// The search for players by name (506) and the request to befriend one (502).
class Haoyousousuo : public FriendListTab {
public:
    static const ScreenUses kUses;
    static Haoyousousuo* create();
    Haoyousousuo();
    bool init() override;

    void sousuoTouch(engine::Ref* sender);
    void receiveSearch(engine::Ref* object);
    void shenqingTouch(engine::Ref* sender);
    void receiveFriendReq(engine::Ref* object);
    void chongxinsousuoTouch(engine::Ref* sender);

protected:
    std::vector<FriendInfo>* players() const override;
    void bindRow(engine::Widget* row) override;

private:
    engine::Layout* input_ = nullptr;
    engine::Layout* results_ = nullptr;
    engine::TextField* name_ = nullptr;
};

}  // namespace tova
