/*
 * Builds the whole dialog in its constructor: a painted shelf, the row of spines laid on it and an
 * OK button that accepts. When the row reports a spine, the caller's function runs and the name it
 * returns becomes that spine's caption.
 */
#include "folders/ui/shelf_dialog.h"

#include <QPainter>
#include <QPushButton>

#include "folders/ui/pictures.h"

namespace folders::ui {
namespace {

// "REGAL": the shelf the spines stand on; they stand at x = 40 × index − 14, y = 20 of the
// dialog.
class Shelf : public QWidget {
 public:
  explicit Shelf(QWidget* parent) : QWidget(parent) { setFixedSize(212, 142); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    DrawShelf(p, rect());
  }
};

}  // namespace

ShelfDialog::ShelfDialog(ShelfMode mode, const std::array<QString, 4>& captions, std::function<QString(int)> open,
                         QWidget* parent)
    : QDialog(parent), mode_(mode) {
  setObjectName(QStringLiteral("DLG_ORDNERAUSWAHL"));
  setWindowTitle(QStringLiteral("Ordnerauswahl"));
  setFixedSize(228, 190);
  auto* shelf = new Shelf(this);
  shelf->setObjectName(QStringLiteral("REGAL"));
  shelf->move(8, 4);
  // The offset counts from the shelf at (8, 4): 8 + 18 = 26 and 4 + 16 = 20 in the dialog. The
  // lambda copies open because the parameter ends with the constructor.
  row_ = new SpineRow(shelf, QPoint(18, 16), captions, [this, open](int index) {
    if (!open) return;
    QString name = open(index);
    if (!name.isNull()) row_->spine(index)->setCaption(name);
  });
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setGeometry(74, 153, 80, 28);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  row_->spine(1)->setFocus();
}

}  // namespace folders::ui
