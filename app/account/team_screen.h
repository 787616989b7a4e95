#pragma once

#include "core/velmora_api.h"
#include "ui/common/form_save.h"
#include "ui/common/list_page.h"
#include "ui/common/sheet_record.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace velmora {

class Busy;
class FloatingButton;
class LoadView;

// The people of the business's account besides the owner: their role,
// contact, two-step state and status, in a table in the desktop shell and a
// card otherwise. A member's sheet changes the role, sends a new temporary
// password, pauses, reactivates or removes; the floating button invites
// someone while the team is below its limit. What gives or takes access is
// confirmed with the account password. One action at a time is sent as its
// prompts are answered; each success loads the team again.
class TeamScreen : public QWidget {
    Q_OBJECT

public:
    explicit TeamScreen(QWidget *parent = nullptr);
    ~TeamScreen() override;

    // The last reply of a load, none before the first.
    const std::optional<QJsonObject> &reply() const { return _loaded.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Of loads that overlap, the newest one's answer is shown.
    // Whether it answered (also when the page went or a newer load overtook it).
    QCoro::Task<bool> _load();
    // The role choices of the last reply.
    QList<QJsonObject> _roles() const;
    // The member's sheet, then what its chosen entry asks before its action.
    QCoro::Task<> _member(QJsonObject member);
    QCoro::Task<> _invite();
    // Asks for the password first when `password`, then posts "action",
    // `fields` and "password" (as typed) to "team/action".
    QCoro::Task<> _act(QString action, JsonBody fields, bool password = false);
    void _render();
    void _renderMembers(const QList<QJsonObject> &members);

    LoadedReply _loaded;
    SheetRecord _memberSheet; // closed once the team no longer lists its member
    Busy *_acting = nullptr; // one posting action at a time; the next waits its turn
    WriteControls _controls; // _acting, following every change of the team
    LoadView *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    QLabel *_help = nullptr;
    QLabel *_ownerName = nullptr;
    QWidget *_members = nullptr;
    bool _membersWide = false; // the layout the members are listed for
    FloatingButton *_inviteButton = nullptr;
};

} // namespace velmora
