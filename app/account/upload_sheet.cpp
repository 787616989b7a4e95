/*
 * Builds and runs the sheet that picks files for one verification document and uploads them, with
 * an ID number in identity mode. The constructor lays out the pickers, file list, error line and
 * upload button, and ties the button's label and spinner to the shared write phase for this
 * document type. The gallery and PDF pickers fill `_files`, `_renderFiles` rebuilds the list from
 * it, and `_send` turns the list and the item's "type" into form and file fields for
 * "documents/upload". `ask` opens the sheet and turns the way it closed into the caller's result.
 */
#include "account/upload_sheet.h"

#include "account/account_views.h"
#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "platform/platform.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/elided_label.h"
#include "ui/common/error_line.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/glyph_view.h"
#include "ui/common/pages.h"
#include "ui/common/picture_picker.h"
#include "ui/common/services.h"
#include "ui/common/spinner.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// In multiple mode, the most pictures one gallery pick may return; a single-item sheet asks for
// one.
constexpr int kMostPictures = 10;
// Passed to `pickPictures` with the quality below for the copies it makes.
constexpr int kPictureWidth = 2200;
constexpr int kPictureQuality = 85;

} // namespace

UploadSheet::UploadSheet(SheetHandle handle, QJsonObject item, bool idMode, int maxMb, QWidget *parent)
    : QWidget(parent), _handle(std::move(handle)), _item(std::move(item)), _idMode(idMode), _maxMb(maxMb),
      _multiple(fieldTrue(_item, "multiple"))
{
    setObjectName(QStringLiteral("uploadSheet"));
    _busy = new Busy(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);

    QLabel *heading = plainText(headingFont(20), this, "heading");
    heading->setText(fieldText(_item, "label"));
    column->addWidget(heading);
    _help = plainText(bodyFont(13), this, "help");
    setMuted(_help);
    column->addWidget(_help);

    if (_idMode) {
        _idNumber = new TextField(QStringLiteral("id_number"), this);
        _idNumber->setObjectName(QStringLiteral("idNumber"));
        QLineEdit *edit = _idNumber->edit();
        edit->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
        // `textEdited` fires only for the member's own edits, not for `setText`, so the
        // uppercasing cannot loop; the cursor is put back because `setText` would move it to the
        // end.
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            const int at = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(at);
        });
        column->addWidget(_idNumber);
        const QString hint = fieldText(_item, "hint");
        if (!hint.isEmpty()) {
            QLabel *note = plainText(bodyFont(12.5), this, "hint");
            setMuted(note);
            note->setText(hint);
            column->addWidget(note);
        }
    }

    auto *pickers = new QHBoxLayout;
    pickers->setSpacing(10);
    QPushButton *gallery = keyButton(QStringLiteral("gallery"), ButtonKind::outlined, QStringLiteral("photo_library"), this);
    gallery->setObjectName(QStringLiteral("gallery"));
    _busy->add(gallery);
    connect(gallery, &QPushButton::clicked, this, [this] { _gallery(); });
    pickers->addWidget(gallery);
    // Only single-item sheets offer a PDF, since `_pdf` replaces the whole list with the one file
    // chosen.
    if (!_multiple) {
        QPushButton *pdf = keyButton(QString(), ButtonKind::outlined, QStringLiteral("picture_as_pdf"), this);
        pdf->setObjectName(QStringLiteral("pdf"));
        pdf->setText(QStringLiteral("PDF"));
        _busy->add(pdf);
        connect(pdf, &QPushButton::clicked, this, [this] { _pdf(); });
        pickers->addWidget(pdf);
    }
    pickers->addStretch(1);
    column->addLayout(pickers);

    _fileLines = new QVBoxLayout;
    _fileLines->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_fileLines);
    _errorLine = errorLine(this);
    column->addWidget(_errorLine);

    _upload = keyButton(QStringLiteral("upload"), ButtonKind::filled, QStringLiteral("cloud_upload"), this);
    _upload->setObjectName(QStringLiteral("send"));
    _upload->setMinimumHeight(48);
    _busy->add(_upload);
    _sending = new Busy(this);
    spinWhileBusy(_upload, _sending);
    connect(_upload, &QPushButton::clicked, this, [this] { _send(); });
    column->addWidget(_upload);
    // An upload of this document still on its way, or being checked, holds the sheet opened again.
    const WriteOf write(QStringLiteral("documents/upload"), fieldText(_item, "type"));
    // The write's key combines the endpoint and the item's type, so only an upload of this same
    // document type affects these controls.
    _controls = writeControls(_busy, write, _upload);
    // "Uploading…" only while the upload is on its way: held during its
    // check, the button keeps its label and the note says why.
    const auto sending = [this, key = write.key()] {
        const Writes *writes = Writes::instance();
        const bool on = _busy->isBusy() && writes && writes->phase(key) == Writes::Phase::sending;
        // Acts only on a change, so the label and spinner are not reset on every busy or phase
        // signal.
        if (on == bool(_sendingHold))
            return;
        // The label changes before the spinner takes its place, so that it sits on the new one.
        bindText(_upload, on ? QStringLiteral("uploading") : QStringLiteral("upload"));
        // Putting an empty Hold in its place lets go of the one taken, which ends the spinner.
        _sendingHold = on ? _sending->take() : Busy::Hold();
    };
    connect(_busy, &Busy::changed, this, sending);
    if (Writes *writes = Writes::instance())
        connect(writes, &Writes::phaseChanged, this, sending);
    // Run once now, so a sheet opened while this type's upload is already sending shows
    // "Uploading…" at once.
    sending();
    column->addStretch(1);
    _render();
}

QCoro::Task<std::optional<QJsonObject>> UploadSheet::ask(QWidget *context, QJsonObject item, bool idMode, int maxMb)
{
    const QPointer<QWidget> opener(context);
    const SheetBuilder builder = [opener, item, idMode, maxMb](SheetHandle handle) -> QWidget * {
        auto *sheet = new UploadSheet(handle, item, idMode, maxMb);
        // Set before the sheet is shown, so `_send` can pass the opener to `WriteView::of`.
        sheet->_view = opener.data();
        return sheet;
    };
    const std::optional<QVariant> closed = co_await showSheet(builder, context, true);
    // The opener went while the sheet was open: there is no view left to take the reply.
    if (!opener)
        co_return std::nullopt;
    co_return savedReply(opener, closed);
}

bool UploadSheet::isBusy() const
{
    return _busy->isBusy();
}

void UploadSheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> UploadSheet::_gallery()
{
    if (_busy->isBusy())
        co_return;
    // The copies belong to the sheet: they go when it closes.
    const auto picked = co_await whileAlive(
        this, pickPictures(this, _multiple ? kMostPictures : 1, kPictureWidth, kPictureQuality));
    if (!picked || picked->isEmpty())
        co_return;
    // Multiple mode adds to what was picked before; single mode keeps only the first picture,
    // replacing any earlier file.
    if (_multiple)
        _files += *picked;
    else
        _files = {picked->first()};
    _renderFiles();
}

QCoro::Task<> UploadSheet::_pdf()
{
    platform::FileDialogs *dialogs = services().files;
    if (!dialogs || _busy->isBusy())
        co_return;
    const QStringList filters{QStringLiteral("PDF (*.pdf)")};
    const auto chosen = co_await whileAlive(this, dialogs->openFile(fieldText(_item, "label"), filters));
    // A cancelled dialog or an empty path leaves the list as it was.
    if (!chosen || !*chosen || (*chosen)->isEmpty())
        co_return;
    _files = QStringList{**chosen};
    _renderFiles();
}

QCoro::Task<> UploadSheet::_send()
{
    if (!AppState::instance() || _busy->isBusy())
        co_return;
    // Nothing to upload: the error is kept in `_error` so it survives a re-render.
    if (_files.isEmpty()) {
        _error = uiText(QStringLiteral("choose_file"));
        _render();
        co_return;
    }
    // Clears an earlier refusal before the new attempt so it is not shown beside the new outcome.
    _error.reset();
    _render();
    const QString type = fieldText(_item, "type");
    FormFields fields;
    QString name;
    if (_idMode) {
        // The number is trimmed, so "  AB12 " is sent as "AB12".
        fields = {{QStringLiteral("id_type"), type}, {QStringLiteral("id_number"), _idNumber->text().trimmed()}};
        name = QStringLiteral("photo");
    } else {
        fields = {{QStringLiteral("document_type"), type}};
        // With three pictures on a multiple item the field is "document[]"; with one it stays
        // "document", as for a PDF.
        name = _multiple && _files.size() > 1 ? QStringLiteral("document[]") : QStringLiteral("document");
    }
    // The list as it is now: a line removed while the upload runs is still sent.
    FileFields files{{name, _files}};
    // Named: GCC 12 was seen destroying a temporary closure in a co_await expression twice.
    Writes::Send send = [fields = std::move(fields), files = std::move(files)](const WritePass &pass) mutable {
        // `AppState::instance()` was checked at the start of `_send`.
        return AppState::instance()->api.upload(pass, QStringLiteral("documents/upload"), std::move(fields),
                                                std::move(files));
    };
    const QPointer<UploadSheet> self(this);
    // The documents it was opened from show what Velmora has after it.
    WriteEnds ends{this, _controls, WriteView::of(_view)};
    // `closeOnSave(_handle)` closes the sheet after a success, which makes `ask` yield the saved
    // reply.
    co_await saveForm(std::move(ends), _errorLine, WriteOf(QStringLiteral("documents/upload"), type), std::move(send),
                      closeOnSave(_handle));
    // The refusal shown stays through a change of language.
    if (self && !_errorLine->text().isEmpty())
        _error = _errorLine->text();
}

void UploadSheet::_render()
{
    // The help text carries the size limit, e.g. `maxMb` 10 fills "mb" with "10".
    _help->setText(fill(uiText(_multiple ? QStringLiteral("upload_many_help") : QStringLiteral("upload_help")),
                        {{QStringLiteral("mb"), QString::number(_maxMb)}}));
    showError(_errorLine, _error);
    _renderFiles();
}

void UploadSheet::_renderFiles()
{
    // The whole list is rebuilt each time; deleting the previous container removes its rows, and
    // on the first call `_lines` is null, which `delete` ignores.
    delete _lines;
    _lines = new QWidget;
    _lines->setObjectName(QStringLiteral("files"));
    auto *column = new QVBoxLayout(_lines);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Splits on both slash kinds, so "C:\docs\id.pdf" and "/tmp/id.pdf" both show "id.pdf".
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (qsizetype i = 0; i < _files.size(); ++i) {
        const QString &path = _files.at(i);
        auto *line = new QWidget(_lines);
        line->setObjectName(QStringLiteral("file"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(10);
        // Case-insensitive: "SCAN.PDF" gets the PDF glyph, anything else the image glyph.
        const bool pdf = path.toLower().endsWith(QLatin1String(".pdf"));
        row->addWidget(new GlyphView(pdf ? QStringLiteral("picture_as_pdf") : QStringLiteral("image"), 22,
                                     QColor::fromRgb(BrandColors::blue), line));
        auto *name = new ElidedLabel(path.split(separators).last(), line);
        name->setObjectName(QStringLiteral("fileName"));
        row->addWidget(name, 1);
        QToolButton *remove = flatIconButton(QStringLiteral("close"), QStringLiteral("remove"), line, 20);
        remove->setObjectName(QStringLiteral("removeFile"));
        // Stays usable during an upload, which sends the list it started with.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            // Guards an index past the end of a list that has shrunk since this row was built.
            if (i < _files.size())
                _files.removeAt(i);
            _renderFiles();
        });
        row->addWidget(remove);
        column->addWidget(line);
    }
    // Hidden when empty so no blank block sits between the pickers and the error line.
    _lines->setVisible(!_files.isEmpty());
    _fileLines->addWidget(_lines);
}

} // namespace velmora
