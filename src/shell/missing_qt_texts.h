// Chinese for the few texts of Qt that its installed Chinese translation lacks: the kinds that
// the file dialogs show in their type column ("Folder", on Windows "File Folder", "Drive" ...),
// whose context was renamed in Qt 6 and has no entry in the translation.
#pragma once

#include <QTranslator>

namespace kelvrane::shell {

class MissingQtTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override;
  bool isEmpty() const override { return false; }
};

}  // namespace kelvrane::shell
