#include "account/team_screen.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "core/writes.h"
#include "shell/two_step.h"
#include "ui/common/form_save.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_turn.h"
#include "ui/common/desk.h"
#include "ui/common/desk_table.h"
#include "ui/common/dialogs.h"
#include "ui/common/elided_label.h"
#include "ui/common/floating_button.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/list_page.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/row_card.h"
#include "ui/common/sheet.h"
#include "ui/common/tap_frame.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace velmora {

namespace {

constexpr double kDefaultMax = 10;

// What the invite sheet closes with: the four trimmed texts and the role key, in this order.
using Invitation = std::vector<std::pair<QString, QString>>;

QColor memberStatusColor(const QString &status)
{
    if (status == QLatin1String("active"))
        return QColor::fromRgb(StatusColors::done);
    if (status == QLatin1String("suspended"))
        return QColor::fromRgb(StatusColors::cancelled);
    return QColor::fromRgb(StatusColors::waiting);
}

Pill *statusPill(const QJsonObject &member)
{
    return new Pill(fieldText(member, "status_label"), memberStatusColor(fieldText(member, "status")));
}

// A round badge with a glyph of the icon font, or a letter, in `ink` on `fill`.
class RoundBadge : public QWidget {
public:
    RoundBadge(QColor fill, QColor ink, QString glyph, QString letter, int diameter, QWidget *parent = nullptr)
        : QWidget(parent), _fill(fill), _ink(ink), _glyph(std::move(glyph)), _letter(std::move(letter))
    {
        setFixedSize(diameter, diameter);
        setAccessibleName(_letter);
    }

    QString letter() const { return _letter; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_fill);
        painter.drawEllipse(rect());
        if (!_glyph.isEmpty()) {
            paintIcon(&painter, rect(), _glyph, width() * 0.5, _ink);
            return;
        }
        painter.setFont(bodyFont(width() * 0.42, QFont::Bold));
        painter.setPen(_ink);
        painter.drawText(rect(), Qt::AlignCenter, _letter);
    }

private:
    QColor _fill;
    QColor _ink;
    QString _glyph;
    QString _letter;
};

// The member's initial, upper-cased, on a light blue circle; "?" without a name.
RoundBadge *initialBadge(const QJsonObject &member)
{
    const QString name = fieldText(member, "name").trimmed();
    QColor tint = QColor::fromRgb(BrandColors::blue);
    tint.setAlphaF(0.14f);
    RoundBadge *badge = new RoundBadge(tint, QColor::fromRgb(BrandColors::blue), QString(),
                                       name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), 40);
    badge->setObjectName(QStringLiteral("initial"));
    return badge;
}

// A table cell of up to two lines that ends with an ellipsis.
ElidedLabel *tableText(const QString &text, bool bold = false, bool muted = false)
{
    auto *cell = new ElidedLabel(text);
    cell->setMaxLines(2);
    cell->setFont(bodyFont(13.5, bold ? QFont::Bold : QFont::Medium));
    setMuted(cell, muted);
    return cell;
}

// The sheet of one member: who they are, then the entries their status
// allows. Each entry closes the sheet with its own key.
QWidget *memberSheet(const QJsonObject &member, SheetHandle handle)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("memberSheet"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(4);
    QLabel *name = textLabel(fieldText(member, "name"), headingFont(20), sheet);
    name->setObjectName(QStringLiteral("name"));
    name->setContentsMargins(8, 0, 8, 0);
    column->addWidget(name);
    const auto line = [&](const char *objectName, const QString &text) {
        QLabel *label = textLabel(text, bodyFont(13.5), sheet);
        label->setObjectName(QLatin1String(objectName));
        label->setContentsMargins(8, 0, 8, 0);
        setMuted(label);
        column->addWidget(label);
    };
    line("roleLine", fieldText(member, "role_label") + QStringLiteral(" · ") + fieldText(member, "status_label"));
    // A member invited by e-mail alone has no number: the line names what there is.
    QStringList contact{fieldText(member, "phone"), fieldText(member, "email")};
    contact.removeAll(QString());
    line("contactLine", contact.join(QStringLiteral(" · ")));
    column->addSpacing(10);

    const bool suspended = fieldText(member, "status") == QLatin1String("suspended");
    // Each entry sends `action` on this member: while that change is on its
    // way or being checked (also from the page opened before) it is held,
    // with a note that says why.
    const QString memberId = textForm(member.value(QStringLiteral("id")));
    const auto entry = [&](const QString &key, const char *action, const QString &glyph, const QColor &colour,
                           const QString &subtitleKey = {}) {
        auto *tile = new Tile(key, subtitleKey, sheet);
        tile->setObjectName(key);
        tile->setLeading(new GlyphView(glyph, 22, colour));
        tile->setAction([handle, key] { handle.close(key); });
        column->addWidget(tile);
        auto *held = new Busy(tile, {tile});
        followWrite(held, WriteOf(QStringLiteral("team/action"), QLatin1String(action) + QLatin1Char(' ') + memberId), tile);
        return tile;
    };
    const QColor primary = currentColors().primary;
    if (!suspended)
        entry(QStringLiteral("change_role"), "role", QStringLiteral("swap_horiz"), primary);
    if (!suspended && fieldTrue(member, "must_change_password"))
        entry(QStringLiteral("send_new_password"), "resend", QStringLiteral("key"), primary,
              QStringLiteral("send_new_password_text"));
    if (suspended)
        entry(QStringLiteral("reactivate"), "reactivate", QStringLiteral("play_arrow"), QColor::fromRgb(StatusColors::done));
    else
        entry(QStringLiteral("pause_member"), "suspend", QStringLiteral("pause"), QColor::fromRgb(StatusColors::waiting));
    Tile *remove = entry(QStringLiteral("remove_member"), "remove", QStringLiteral("person_remove"),
                         QColor::fromRgb(StatusColors::failed));
    setTextTone(remove->titleLabel(), TextTone::failed);
    column->addStretch(1);
    return sheet;
}

// Asks which role a member gets: one option per role, the current one in
// the boldest type. The chosen key, or nothing when dismissed.
QCoro::Task<std::optional<QString>> chooseRole(QWidget *context, QList<QJsonObject> roles, QString current)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        co_return std::nullopt;
    auto *dialog = new CardDialog(window);
    dialog->setObjectName(QStringLiteral("roleDialog"));
    dialog->setPreferredWidth(400);
    bindText(dialog->addTitle(QString()), QStringLiteral("change_role"));
    auto chosen = std::make_shared<std::optional<QString>>();
    for (const QJsonObject &role : roles) {
        const QString key = fieldText(role, "key");
        auto *option = new TapFrame(dialog->card());
        option->setObjectName(QStringLiteral("role_") + key);
        setLook(option, QStringLiteral("siteRow"));
        auto *texts = new QVBoxLayout(option);
        texts->setContentsMargins(12, 8, 12, 8);
        texts->setSpacing(2);
        QLabel *label = textLabel(fieldText(role, "label"),
                                   bodyFont(15, key == current ? QFont::ExtraBold : QFont::DemiBold), option);
        label->setObjectName(QStringLiteral("label"));
        texts->addWidget(label);
        QLabel *text = textLabel(fieldText(role, "text"), bodyFont(13), option);
        setMuted(text);
        texts->addWidget(text);
        option->setAction([dialog, chosen, key] {
            *chosen = key;
            dialog->accept();
        });
        dialog->column()->addWidget(option);
    }
    co_await openDialog(dialog, window);
    co_return *chosen;
}

// The invitation of a new member: names, contact and role ("cashier" at
// first, also when the service lists no such role). It checks nothing.
class InviteSheet : public QWidget {
public:
    InviteSheet(const QList<QJsonObject> &roles, SheetHandle handle) : _handle(handle)
    {
        setObjectName(QStringLiteral("inviteSheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 0, 20, 20);
        column->setSpacing(12);
        auto *title = new QLabel(this);
        title->setObjectName(QStringLiteral("title"));
        title->setTextFormat(Qt::PlainText);
        title->setFont(headingFont(20));
        bindText(title, QStringLiteral("invite"));
        column->addWidget(title);
        QLabel *help = keyText(QStringLiteral("invite_help"), bodyFont(13), true, this);
        column->addWidget(help);

        auto *names = new QHBoxLayout;
        names->setSpacing(10);
        _first = field(QStringLiteral("first_name"));
        _last = field(QStringLiteral("last_name"));
        names->addWidget(_first, 1);
        names->addWidget(_last, 1);
        column->addLayout(names);
        _email = field(QStringLiteral("email"));
        _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        column->addWidget(_email);
        _phone = field(QStringLiteral("phone"));
        _phone->edit()->setPlaceholderText(QStringLiteral("0712 345 678"));
        _phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        column->addWidget(_phone);

        auto *group = new QButtonGroup(this);
        for (const QJsonObject &role : roles) {
            const QString key = fieldText(role, "key");
            auto *option = new TapFrame(this);
            option->setObjectName(QStringLiteral("role_") + key);
            setLook(option, QStringLiteral("siteRow"));
            auto *row = new QHBoxLayout(option);
            row->setContentsMargins(4, 6, 8, 6);
            row->setSpacing(10);
            auto *radio = new QRadioButton(option);
            radio->setObjectName(QStringLiteral("radio"));
            radio->setChecked(key == _role);
            group->addButton(radio);
            row->addWidget(radio, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(textLabel(fieldText(role, "label"), bodyFont(14.5, QFont::Bold), option));
            QLabel *text = textLabel(fieldText(role, "text"), bodyFont(13), option);
            setMuted(text);
            texts->addWidget(text);
            row->addLayout(texts, 1);
            const auto choose = [this, radio, key] {
                radio->setChecked(true);
                _role = key;
            };
            connect(radio, &QRadioButton::clicked, this, choose);
            option->setAction(choose);
            column->addWidget(option);
        }

        auto *send = new QPushButton(this);
        send->setObjectName(QStringLiteral("send_invite"));
        bindText(send, QStringLiteral("send_invite"));
        setButtonKind(send, ButtonKind::filled);
        send->setAutoDefault(false);
        connect(send, &QPushButton::clicked, this, [this] { _handle.close(QVariant::fromValue(invitation())); });
        column->addWidget(send);
        column->addStretch(1);
    }

    Invitation invitation() const
    {
        return {{QStringLiteral("first_name"), _first->text().trimmed()},
                {QStringLiteral("last_name"), _last->text().trimmed()},
                {QStringLiteral("email"), _email->text().trimmed()},
                {QStringLiteral("phone"), _phone->text().trimmed()},
                {QStringLiteral("role"), _role}};
    }

private:
    TextField *field(const QString &key)
    {
        auto *out = new TextField(key, this);
        out->setObjectName(key);
        return out;
    }

    SheetHandle _handle;
    QString _role = QStringLiteral("cashier");
    TextField *_first = nullptr;
    TextField *_last = nullptr;
    TextField *_email = nullptr;
    TextField *_phone = nullptr;
};

} // namespace

namespace {

// Tells a change's answer over `context` once no dialog covers its window: a
// change confirmed meanwhile asks for its password over the window, and an
// answer shown under that prompt would be gone by the time it closes.
void tellUncovered(QWidget *context, const ApiResult &reply)
{
    QWidget *window = context->window();
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == window || !modal->parentWidget() || modal->parentWidget()->window() != window) {
        toastWrite(context, reply);
        return;
    }
    const QPointer<QWidget> target(context);
    auto told = std::make_shared<bool>(false);
    // After the dialog let go: a next one (the password after a question) may open at once.
    const auto tell = [target, reply, told] {
        if (std::exchange(*told, true) || !target)
            return;
        QTimer::singleShot(0, target, [target, reply] {
            if (target)
                tellUncovered(target, reply);
        });
    };
    QObject::connect(modal, &QObject::destroyed, target, tell);
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        QObject::connect(dialog, &QDialog::finished, target, tell);
}

} // namespace

TeamScreen::TeamScreen(QWidget *parent) : QWidget(parent)
{
    _acting = lastingBusy(this);
    // A change still on its way, or being checked, also from this page opened
    // before: one confirmed meanwhile waits for its outcome, then goes.
    _controls = writeControls(_acting, QStringLiteral("team/action#"), nullptr);
    _controls.waitTurn = true;
    setObjectName(QStringLiteral("teamScreen"));
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(16, 12, 16, FloatingButton::kClearance); // the sides follow the layout
    _column->setSpacing(14);
    _help = textLabel(QString(), bodyFont(13.5), content);
    _help->setObjectName(QStringLiteral("help"));
    setMuted(_help);
    _column->addWidget(_help);

    auto *owner = new QFrame(content);
    owner->setObjectName(QStringLiteral("card"));
    auto *ownerRow = new QHBoxLayout(owner);
    ownerRow->setContentsMargins(16, 14, 16, 14);
    ownerRow->setSpacing(14);
    ownerRow->addWidget(new RoundBadge(QColor::fromRgb(BrandColors::navy), QColor::fromRgb(BrandColors::gold),
                                       QStringLiteral("star"), QString(), 44, owner));
    auto *ownerText = new QVBoxLayout;
    ownerText->setSpacing(2);
    _ownerName = textLabel(QString(), bodyFont(15, QFont::Bold), owner);
    _ownerName->setObjectName(QStringLiteral("ownerName"));
    ownerText->addWidget(_ownerName);
    QLabel *ownerRole = textLabel(QString(), bodyFont(13), owner);
    ownerRole->setObjectName(QStringLiteral("ownerRole"));
    setMuted(ownerRole);
    bindText(ownerRole, QStringLiteral("role_owner"));
    ownerText->addWidget(ownerRole);
    ownerRow->addLayout(ownerText, 1);
    _column->addWidget(owner);
    _column->addStretch(1);

    _body = setUpListPage(this, pageBar(QStringLiteral("team")), QStringLiteral("teamList"), content,
                          [this] { _load(); });
    // The view of the team: a change of a member or an invitation ends once
    // this list shows what Velmora has, and is held until then.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("team"), QString(), [this] { return _load(); }, QStringLiteral("team"));
    _inviteButton = new FloatingButton(QStringLiteral("person_add"), QStringLiteral("invite"), this);
    _inviteButton->setObjectName(QStringLiteral("invite"));
    connect(_inviteButton, &QPushButton::clicked, this, [this] { _invite(); });

    _render();
    _load();
}

TeamScreen::~TeamScreen() = default;

void TeamScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A page moved across the layout switch (the window narrowed or widened
    // under it) lists the members as the new layout does.
    if (event->type() == QEvent::LanguageChange || (event->type() == QEvent::ParentChange && _membersWide != Desk::wide))
        _render();
}

QCoro::Task<bool> TeamScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("team")));
    if (!reply || !_loaded.take(ticket, *reply))
        co_return true;
    _render();
    if (reply->ok())
        _memberSheet.listed(fieldObjects(*_loaded.data, "items"));
    co_return reply->ok();
}

QList<QJsonObject> TeamScreen::_roles() const
{
    return _loaded.data ? fieldObjects(*_loaded.data, "roles") : QList<QJsonObject>();
}

QCoro::Task<> TeamScreen::_member(QJsonObject member)
{
    const QPointer<TeamScreen> self(this);
    const SheetBuilder builder = [self, member](SheetHandle handle) -> QWidget * {
        if (self)
            self->_memberSheet.open(handle, QStringLiteral("id"), member.value(QStringLiteral("id")));
        return memberSheet(member, handle);
    };
    const auto closed = co_await whileAlive(this, showSheet(builder, this));
    if (!closed || !*closed)
        co_return;
    const QString entry = (*closed)->toString();
    const QString role = fieldText(member, "role");
    JsonBody fields;
    // Sent back exactly as the service gave it.
    fields.emplace_back(QStringLiteral("member_id"), member.value(QStringLiteral("id")));

    if (entry == QLatin1String("change_role")) {
        const auto chosen = co_await whileAlive(this, chooseRole(this, _roles(), role));
        if (!chosen || !*chosen || **chosen == role)
            co_return;
        fields.emplace_back(QStringLiteral("role"), **chosen);
        _act(QStringLiteral("role"), std::move(fields), true);
    } else if (entry == QLatin1String("send_new_password")) {
        _act(QStringLiteral("resend"), std::move(fields));
    } else if (entry == QLatin1String("reactivate")) {
        _act(QStringLiteral("reactivate"), std::move(fields), true);
    } else if (entry == QLatin1String("pause_member") || entry == QLatin1String("remove_member")) {
        const bool remove = entry == QLatin1String("remove_member");
        const QString question = uiText(remove ? QStringLiteral("remove_member_confirm") : QStringLiteral("pause_member_confirm"));
        const QString button = uiText(remove ? QStringLiteral("remove") : QStringLiteral("pause_member"));
        const auto yes = co_await whileAlive(this, confirmDialog(this, question, button, remove));
        if (!yes || !*yes)
            co_return;
        if (remove)
            _act(QStringLiteral("remove"), std::move(fields), true);
        else
            _act(QStringLiteral("suspend"), std::move(fields));
    }
}

QCoro::Task<> TeamScreen::_invite()
{
    const QList<QJsonObject> roles = _roles();
    const SheetBuilder builder = [roles](SheetHandle handle) -> QWidget * { return new InviteSheet(roles, handle); };
    const auto closed = co_await whileAlive(this, showSheet(builder, this, true));
    if (!closed || !*closed || !(*closed)->canConvert<Invitation>())
        co_return;
    JsonBody fields;
    for (const auto &[key, value] : (*closed)->value<Invitation>())
        fields.emplace_back(key, value);
    _act(QStringLiteral("invite"), std::move(fields), true);
}

QCoro::Task<> TeamScreen::_act(QString action, JsonBody fields, bool password)
{
    // The change belongs to the session it is confirmed in: after a
    // sign-out it is not sent, and its password goes with it.
    const quint64 session = Writes::instance() ? Writes::instance()->session() : 0;
    // The password is asked as the change is confirmed, before it waits for
    // the one running, so that a prompt never covers the answer before it.
    std::optional<QString> typed;
    if (password) {
        auto asked = co_await whileAlive(this, askPassword(this, uiText(QStringLiteral("confirm_it_is_you"))));
        if (!asked || !*asked)
            co_return; // cancelled: nothing is sent and nothing is said
        typed = std::move(**asked);
    }
    if (!sameSession(session))
        co_return;
    const QPointer<TeamScreen> page(this);
    const QPointer<QWidget> window(this->window());
    // Known by its action and the member it acts on, or the number invited
    // (the e-mail when no number was typed): the same change is not sent
    // twice, and two people invited by e-mail alone are not one.
    QJsonValue on = fields.empty() ? QJsonValue() : fields.front().second.value();
    if (action == QLatin1String("invite")) {
        const auto typed = [&fields](const char *name) {
            for (const auto &field : fields)
                if (field.first == QLatin1String(name))
                    return textForm(field.second.value());
            return QString();
        };
        const QString phone = typed("phone");
        on = phone.isEmpty() ? typed("email") : phone;
    }
    const QString record = action + QLatin1Char(' ') + textForm(on);
    JsonBody body;
    body.emplace_back(QStringLiteral("action"), action);
    for (auto &field : fields)
        body.push_back(std::move(field));
    if (typed) {
        body.emplace_back(QStringLiteral("password"), std::move(*typed));
        typed.reset();
    }
    // One change at a time: a change confirmed while another runs (or is
    // being checked) waits for its outcome, then goes, also when the member
    // has left the page by then (the Busy outlives it); its answer is then
    // said over the window. The writes load the team again (a success, or
    // no answer), holding the change until it has answered.
    WriteEnds ends{this, _controls, WriteView::of(this)};
    const auto reply = co_await postFrom(std::move(ends), WriteOf(QStringLiteral("team/action"), record), std::move(body));
    if (!reply)
        co_return;
    // Read once no prompt of a change confirmed meanwhile covers it.
    if (page)
        tellUncovered(page, *reply);
    else if (window)
        tellUncovered(window, *reply);
}

void TeamScreen::_render()
{
    _loaded.present(_body);
    const QJsonObject team = _loaded.data.value_or(QJsonObject());
    const int max = int(std::trunc(fieldNumber(team, "max", kDefaultMax)));
    _help->setText(fill(uiText(QStringLiteral("team_help")), {{QStringLiteral("n"), QString::number(max)}}));

    const AppState *state = AppState::instance();
    const QJsonObject user = state && state->user ? *state->user : QJsonObject();
    _ownerName->setText((fieldText(user, "first_name") + QLatin1Char(' ') + fieldText(user, "last_name")).trimmed());

    const QList<QJsonObject> members = fieldObjects(team, "items");
    _renderMembers(members);
    _inviteButton->setVisible(_loaded.data && members.size() < max);
}

void TeamScreen::_renderMembers(const QList<QJsonObject> &members)
{
    QWidget *old = _members;
    _membersWide = Desk::wide;
    const int side = _membersWide ? 24 : 16;
    const QMargins margins = _column->contentsMargins();
    _column->setContentsMargins(side, margins.top(), side, margins.bottom());
    if (_membersWide) {
        const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
        QList<QList<QWidget *>> rows;
        for (const QJsonObject &member : members) {
            QWidget *twoStep = nullptr;
            if (fieldTrue(member, "two_factor"))
                twoStep = new GlyphView(QStringLiteral("verified_user"), 20, QColor::fromRgb(StatusColors::done));
            else
                twoStep = tableText(QStringLiteral("-"), false, true);
            rows.append({tableText(fieldText(member, "name"), true), tableText(fieldText(member, "role_label")),
                         tableText(fieldText(member, "phone")), tableText(fieldText(member, "email"), false, true),
                         twoStep, statusPill(member)});
        }
        _members = new DeskTable({{t("name"), 20}, {t("role"), 14}, {t("phone"), 14}, {t("email"), 22},
                                  {t("two_step_short"), 10}, {t("status"), 12, false, true}},
                                 rows, [this, members](int row) { _member(members.value(row)); }, t("no_team"));
    } else {
        auto *card = new RowCard(QStringLiteral("no_team"));
        QList<QWidget *> rows;
        for (const QJsonObject &member : members) {
            auto *row = new Tile;
            row->setObjectName(QStringLiteral("memberRow"));
            row->setLeading(initialBadge(member));
            row->titleLabel()->setText(fieldText(member, "name"));
            row->titleLabel()->setFont(bodyFont(15, QFont::Bold));
            QString below = fieldText(member, "role_label");
            if (fieldTrue(member, "two_factor"))
                below += QStringLiteral(" · ") + uiText(QStringLiteral("two_step_short"));
            row->setSubtitle(below);
            row->setTrailing(statusPill(member));
            row->setAction([this, member] { _member(member); });
            rows << row;
        }
        card->setRows(rows);
        _members = card;
    }
    swapWidget(_column, old, _members, _column->count() - 1);
}

} // namespace velmora
