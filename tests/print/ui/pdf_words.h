// Reading back what a PDF says where: poppler's pdftotext -bbox, word by word, in millimetres
// from each page's top-left corner.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <string>
#include <vector>

namespace print::ui {

struct Ran {
  // Stays -1 unless the program ended normally, so a crash never looks like exit code 0.
  int exitCode = -1;
  QString out, err;
};

// Runs a program to its end; env holds "NAME=value" entries added to the environment.
inline Ran RunProgram(const QString& program, const QStringList& args, const QStringList& env = {}) {
  QProcess p;
  if (!env.isEmpty()) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Splits at the first "=" only: "A=b=c" sets A to "b=c".
    for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(e);
  }
  p.start(program, args);
  // Blocks for up to five minutes, long enough for a LibreOffice conversion; the output is read
  // afterwards.
  p.waitForFinished(300000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

struct Word {
  QString text;
  // Left, top, right and bottom in millimetres, with y growing downwards.
  double x0, y0, x1, y1;
  double cx() const { return (x0 + x1) / 2; }
  double cy() const { return (y0 + y1) / 2; }
};
using Page = std::vector<Word>;

inline std::vector<Page> WordBoxes(const std::string& pdf) {
  Ran r = RunProgram("pdftotext", {"-bbox", QString::fromStdString(pdf), "-"});
  std::vector<Page> pages;
  QXmlStreamReader xml(r.out);
  // PDF points are 1/72 inch, so 595 points become about 210 mm.
  const double mm = 25.4 / 72;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    // A page is added before its words are read, so a blank page keeps its place and the index is
    // the page number less one.
    if (xml.name() == u"page") pages.emplace_back();
    if (xml.name() == u"word" && !pages.empty()) {
      auto a = xml.attributes();
      Word w{QString(), a.value("xMin").toDouble() * mm, a.value("yMin").toDouble() * mm,
             a.value("xMax").toDouble() * mm, a.value("yMax").toDouble() * mm};
      // Read last, because readElementText moves the reader on to the closing tag.
      w.text = xml.readElementText();
      pages.back().push_back(w);
    }
  }
  return pages;
}

inline std::string Describe(const Word& w) {
  return w.text.toStdString() + " [" + std::to_string(w.x0) + ", " + std::to_string(w.y0) + " – " +
         std::to_string(w.x1) + ", " + std::to_string(w.y1) + "]";
}

}  // namespace print::ui
