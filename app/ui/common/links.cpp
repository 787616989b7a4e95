#include "ui/common/links.h"

#include "build_config.h"
#include "core/app_state.h"
#include "core/url_value.h"
#include "ui/common/services.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWidget>

namespace velmora {

std::optional<QUrl> allowedLink(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http")) {
        if (url.host().isEmpty())
            return std::nullopt;
        return url;
    }
    if (scheme == QLatin1String("tel") || scheme == QLatin1String("mailto")) {
        if (url.path().isEmpty())
            return std::nullopt;
        return url;
    }
    return std::nullopt;
}

QString uriComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

namespace {

// The phone as members write it, read as a number: its blanks, dashes, dots
// and brackets go; nothing when what is left is no "+" and digits.
std::optional<QString> phoneDigits(const QString &number)
{
    static const QRegularExpression marks(QStringLiteral("[\\s\\-.()]"));
    static const QRegularExpression phone(QStringLiteral("^\\+?[0-9]+$"));
    QString digits = number;
    digits.remove(marks);
    if (!phone.match(digits).hasMatch())
        return std::nullopt;
    return digits;
}

// A Tanzanian number with its country code, "255" and the rest: from "+255"
// or "00255", a local number's leading 0, or the nine digits of a mobile
// number (6 or 7 first) written without it. Nothing for any other number.
std::optional<QString> tanzanian(const QString &digits)
{
    static const QRegularExpression mobile(QStringLiteral("^[67][0-9]{8}$"));
    if (digits.startsWith(QLatin1String("+255")))
        return digits.mid(1);
    if (digits.startsWith(QLatin1String("00255")))
        return digits.mid(2);
    if (digits.startsWith(QLatin1String("255")))
        return digits;
    if (digits.startsWith(QLatin1Char('0')) && !digits.startsWith(QLatin1String("00")))
        return QStringLiteral("255") + digits.mid(1);
    if (mobile.match(digits).hasMatch())
        return QStringLiteral("255") + digits;
    return std::nullopt;
}

} // namespace

QString chatNumber(const QString &number)
{
    const std::optional<QString> digits = phoneDigits(number);
    if (!digits)
        return number;
    return tanzanian(*digits).value_or(*digits);
}

QString callLink(const QString &phone)
{
    const std::optional<QString> digits = phoneDigits(phone);
    const std::optional<QString> local = digits ? tanzanian(*digits) : std::nullopt;
    QString number = local ? QLatin1Char('+') + *local : digits.value_or(phone);
    // The number is the whole path: a "?" or "#" in it is part of it.
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(number, QUrl::DecodedMode);
    return url.toString(QUrl::FullyEncoded);
}

QString chatLink(const QString &number, const QString &text)
{
    QString link = QString::fromUtf8(build::chatUrl) + urlValue(chatNumber(number));
    if (!text.isEmpty())
        link += QStringLiteral("?text=") + uriComponent(text);
    return link;
}

namespace {

// Tells the member, over the window of a caller still there, that nothing opened.
void sayNotOpened(const QPointer<QWidget> &context)
{
    if (context)
        toast(context, uiText(QStringLiteral("link_not_opened")), true);
}

} // namespace

QCoro::Task<bool> openUri(QString url, QWidget *context)
{
    const QPointer<QWidget> caller(context);
    const std::optional<QUrl> link = allowedLink(url);
    platform::UrlOpener *opener = services().urls;
    if (!link)
        co_return false;
    const bool opened = opener && co_await opener->openExternal(link->toString(QUrl::FullyEncoded));
    if (!opened)
        sayNotOpened(caller);
    co_return opened;
}

QUrl siteUrl(const QString &path)
{
    const AppState *state = AppState::instance();
    const QString base = state ? state->api.base().toString() : QString();
    QUrl url(base + path, QUrl::TolerantMode);
    const QString lang = uiLang();

    // The page's own query stays in its order; "lang" keeps its place when
    // present and is added at the end otherwise.
    const QUrlQuery query(url);
    QList<std::pair<QString, QString>> items;
    bool placed = false;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyEncoded)) {
        if (key == QLatin1String("lang")) {
            if (!placed)
                items.append({key, lang});
            placed = true;
            continue;
        }
        items.append({key, value});
    }
    if (!placed)
        items.append({QStringLiteral("lang"), lang});
    QUrlQuery rebuilt;
    rebuilt.setQueryItems(items);
    url.setQuery(rebuilt.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QCoro::Task<> openSite(QString path, QWidget *context)
{
    co_await openUri(siteUrl(path).toString(QUrl::FullyEncoded), context);
}

QCoro::Task<> openInApp(QString url, QWidget *context)
{
    const QPointer<QWidget> caller(context);
    const std::optional<QUrl> link = allowedLink(url);
    platform::UrlOpener *opener = services().urls;
    if (!link)
        co_return;
    if (!opener) {
        sayNotOpened(caller);
        co_return;
    }
    const QString text = link->toString(QUrl::FullyEncoded);
    const auto inApp = co_await opener->openInApp(text);
    if (inApp)
        co_return;
    if (!co_await opener->openExternal(text))
        sayNotOpened(caller);
}

} // namespace velmora
