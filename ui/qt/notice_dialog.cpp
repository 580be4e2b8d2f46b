#include "ui/qt/notice_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "ui/qt/dialog_units.h"
#include "ui/qt/message_icon.h"
#include "ui/qt/qt_text.h"
#include "ui/texts.h"

namespace ovl {
namespace {

// A dialog template, in dialog units.
struct NoticeTemplate {
  Notice notice;
  int width;
  int height;
  int okX;
  int okY;
  int iconX;
  int iconY;
  QRect text;
};

constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
// Between the text and its detail, in dialog units.
constexpr int kDetailGap = 6;
// A line longer than this, in dialog units, wraps within the width of a usual message box. The longest fixed
// line takes about 250 on wide fonts and keeps its shape.
constexpr int kLongestLine = 360;
constexpr int kWrappedTextWidth = 240;

const NoticeTemplate& TemplateOf(Notice notice) {
  static const NoticeTemplate kTemplates[] = {
      {Notice::NoServerList, 288, 54, 119, 33, 7, 10, QRect(38, 15, 239, 8)},
      {Notice::NothingNew, 183, 54, 67, 33, 7, 9, QRect(38, 14, 138, 8)},
      {Notice::Unreachable, 211, 81, 82, 60, 7, 20, QRect(36, 10, 168, 48)},
      {Notice::NothingSelected, 151, 58, 61, 37, 7, 8, QRect(39, 14, 105, 8)},
  };
  return *std::find_if(std::begin(kTemplates), std::end(kTemplates),
                       [notice](const NoticeTemplate& t) { return t.notice == notice; });
}

}  // namespace

NoticeDialog::NoticeDialog(Notice notice, const DialogSetup& setup, QWidget* parent, const QString& detail)
    : QDialog(parent), icon_(notice == Notice::NothingNew ? MessageIcon::Information : MessageIcon::Warning) {
  Build(notice, FromCp1252(texts::NoticeCaption(notice)), FromCp1252(texts::NoticeText(notice)), detail,
        setup);
}

NoticeDialog::NoticeDialog(const QString& caption, const QString& text, const DialogSetup& setup,
                           QWidget* parent, MessageIcon icon)
    : QDialog(parent), icon_(icon) {
  Build(Notice::NothingNew, caption, text, {}, setup);
}

NoticeDialog::NoticeDialog(const QString& caption, const QString& text, const QString& detail,
                           const DialogSetup& setup, QWidget* parent)
    : QDialog(parent) {
  Build(Notice::NothingNew, caption, text, detail, setup);
}

void NoticeDialog::Build(Notice shape, const QString& caption, const QString& text, const QString& detail,
                         const DialogSetup& setup) {
  PrepareDialogWindow(*this, caption, setup, true);
  // A screen reader names the window by its caption and reads its message with it.
  setAccessibleName(caption);
  setAccessibleDescription(detail.isEmpty() ? text : text + "\n\n" + detail);
  const NoticeTemplate& t = TemplateOf(shape);
  DialogUnits du(font());
  const QFontMetrics metrics(font());
  // The fixed texts keep their lines, the template growing with a wider font. A long line of ours would make
  // the dialog as wide as itself, past the screen's edge: it wraps within a usual message's width instead,
  // and the dialog widens by as much as its box.
  const bool wraps = du.WidestLine(text) > du.X(kLongestLine);
  const int widen = wraps ? kWrappedTextWidth - t.text.width() : 0;
  if (!wraps) du.FitText(text, t.text.width());

  // Every line of the text shows: when they need more height than the template gives (the seven lines of
  // the failed-connection notice), the text box grows downwards and the dialog with it.
  QRect textBox = du.Rect(t.text.x(), t.text.y(), t.text.width() + widen, t.text.height());
  const int needed = metrics
                         .boundingRect(QRect(0, 0, wraps ? textBox.width() : 4000, 100000),
                                       Qt::AlignLeft | (wraps ? Qt::TextWordWrap : 0), text)
                         .height();
  int extraHeight = std::max(0, needed - textBox.height());
  textBox.setHeight(textBox.height() + extraHeight);
  if (!detail.isEmpty()) {
    // What start-up knows beyond the text, wrapped to the text's width, the dialog taller by as much.
    detail_ = AddStaticText(*this, detail, {}, Qt::AlignLeft | Qt::AlignTop, true);
    detail_->setObjectName("noticeDetail");
    const int detailTop = textBox.bottom() + 1 + du.Y(kDetailGap);
    const int detailHeight = detail_->heightForWidth(textBox.width());
    detail_->setGeometry(textBox.x(), detailTop, textBox.width(), detailHeight);
    extraHeight += du.Y(kDetailGap) + detailHeight;
  }

  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  auto* icon = new QLabel(this);
  icon->setPixmap(PaintMessageIcon(icon_, iconSize, devicePixelRatioF()));
  icon->setGeometry(du.X(t.iconX), du.Y(t.iconY), iconSize, iconSize);

  text_ = AddStaticText(*this, text, textBox, Qt::AlignLeft | Qt::AlignTop, wraps);

  ok_ = AddPushButton(
      *this, "OK", du.Rect(t.okX + widen / 2, t.okY, kButtonWidth, kButtonHeight).translated(0, extraHeight));
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  setFixedSize(du.Size(t.width + widen, t.height) + QSize(0, extraHeight));
  CentreOnPrimaryScreen(*this);
  ok_->setFocus();
  CloseWhenUnattended(*this, setup);
}

void NoticeDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreWhenFrameKnown(*this);
}

void RunNoticeDialog(Notice notice, const DialogSetup& setup, QWidget* parent, const QString& detail) {
  NoticeDialog dialog(notice, setup, parent, detail);
  dialog.exec();
}

}  // namespace ovl
