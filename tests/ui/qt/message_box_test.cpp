// The update dialog's message boxes: their default answers, their buttons and their icons.
#include "ui/qt/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <functional>

#include "ui/qt/qt_text.h"
#include "ui/texts.h"

namespace ovl {
namespace {

// A desktop style that puts icons on the standard buttons of dialogs, as some desktops do.
class ButtonIconsStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    // With this hint at 1, Qt's button boxes give standard buttons an icon, so the null-icon
    // checks below test that the boxes take them off. Under a style that adds none they would pass
    // for nothing.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// Makes the application style `style` while it lives.
class AppStyle {
 public:
  // The name is copied in the initialiser, before setStyle runs, because QApplication owns its
  // style and deletes the old one when a new one is set. A saved pointer would dangle.
  explicit AppStyle(QStyle* style) : saved_(QApplication::style()->name()) { QApplication::setStyle(style); }
  ~AppStyle() { QApplication::setStyle(QStyleFactory::create(saved_)); }

 private:
  QString saved_;
};

struct BoxCase {
  const char* name;
  std::function<std::unique_ptr<QMessageBox>(QWidget*)> make;
  // Text of the button that Enter presses, compared with the box's default button.
  QString enterAnswer;
};

TEST(MessageBox, DefaultAnswersAndPlainButtons) {
  const BoxCase cases[] = {
      {"cancel question",
       [](QWidget* owner) {
         return MakeYesNoBox(owner, FromCp1252(texts::kCancelQuestionCaption),
                             FromCp1252(texts::kCancelQuestion), MessageIcon::Warning, QMessageBox::No);
       },
       "Non"},
      {"new stations question",
       [](QWidget* owner) {
         const Question question = Question::AddNewStationsToPersonalList;
         return MakeYesNoBox(owner, FromCp1252(texts::QuestionCaption(question)),
                             FromCp1252(texts::QuestionText(question)), MessageIcon::Question,
                             QMessageBox::Yes);
       },
       "Oui"},
      {"error", [](QWidget* owner) { return MakeErrorBox(owner, "texte", {}); }, "OK"},
  };
  // Declared before the owner, so the old style comes back only after the owner is gone.
  const AppStyle style(new ButtonIconsStyle);
  QWidget owner;
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The box is a child of the owner but held by a unique_ptr. It dies at the end of each pass,
    // before the owner, so the owner never deletes it a second time.
    const auto box = c.make(&owner);
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), c.enterAnswer);
    for (const QAbstractButton* button : box->buttons()) {
      EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
    }
    // The icon is painted for the owner's screen.
    const int size = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box.get());
    const QPixmap icon = box->iconPixmap();
    EXPECT_EQ(icon.devicePixelRatio(), owner.devicePixelRatioF());
    // The pixmap's size is in device pixels: an icon size of 32 on a screen of ratio 2 needs 64 x
    // 64.
    EXPECT_EQ(icon.size(), QSize(size, size) * owner.devicePixelRatioF());
  }
}

TEST(MessageBox, EscapeAnswersNonWhateverTheDefault) {
  for (const QMessageBox::StandardButton defaultAnswer : {QMessageBox::Yes, QMessageBox::No}) {
    const auto box = MakeYesNoBox(nullptr, "Question", "Texte", MessageIcon::Question, defaultAnswer);
    // Even when Enter means Yes, Escape must give the No button.
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
  }
}

TEST(MessageIcon, PaintedForTheScreenDensity) {
  for (const MessageIcon kind : {MessageIcon::Warning, MessageIcon::Question}) {
    for (const qreal ratio : {1.0, 2.0}) {
      const QPixmap icon = PaintMessageIcon(kind, 32, ratio);
      EXPECT_EQ(icon.size(), QSize(32, 32) * ratio);
      EXPECT_EQ(icon.devicePixelRatio(), ratio);
      const QImage image = icon.toImage();
      // Drawn in the middle, transparent in the corners.
      EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
      // At ratio 2 the image is 64 x 64 and this reads pixel (32, 48), which must be fully opaque.
      EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() * 3 / 4)), 255);
    }
  }
}

}  // namespace
}  // namespace ovl
