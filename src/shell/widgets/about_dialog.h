// DLG_INFO: the program's name, its version and the credits scrolling by.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>

namespace shell {

class CreditsView : public QWidget {
  Q_OBJECT
 public:
  explicit CreditsView(QWidget* parent);
  const QStringList& lines() const { return lines_; }
  int offset() const { return offset_; }
  // One step of the animation (the timer calls it every 40 ms).
  void step();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList lines_;
  int offset_ = 0;
  QTimer timer_;
};

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent);
};

}  // namespace shell
