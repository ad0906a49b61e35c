// The main window's form: the table of its controls (name, kind, place, size, initial text) and
// the factory that makes them.
#pragma once

#include <QString>
#include <vector>

#include "shell/shell_settings.h"

class QWidget;

namespace kelvrane::shell {

enum class ControlKind {
  TransparentLabel,
  Label,
  LineEdit,
  MultiLineEdit,
  CheckBox,
  Button,
  Canvas,
  Hyperlink,
  ProgressBar
};

// One row of the form table: the control's object name, its kind, its place and size in the
// client area and its initial text.
struct ControlSpec {
  const char* name;
  ControlKind kind;
  int x, y, w, h;
  QString text;
};

// The form, from top to bottom: every control with its place, size and initial text.
std::vector<ControlSpec> FormControls(const ShellSettings& s);

// One control of the form table, with its kind's own settings, named and placed on `parent`,
// which owns it.
QWidget* CreateControl(const ControlSpec& spec, const ShellSettings& s, QWidget* parent);

// Every control of the form table on `form`, in the table's order; the Tab key visits the
// controls that take it in that order.
void CreateFormControls(const ShellSettings& s, QWidget* form);

}  // namespace kelvrane::shell
