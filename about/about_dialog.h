/*
 * Binds the OK button at construction, then appends the text once the base set-up has run.
 */
#pragma once
// The modal about box.

#include "about/about_text_edit.h"
#include "platform/core/window/dialog.h"

class AboutDialog : public platform::Dialog {
 public:
  AboutDialog(platform::WindowObject* parent, std::string_view templateName);

  void SetupWindow() override;
  void HandleOk(platform::Message& message);

  AboutTextEdit* AboutText;
};
