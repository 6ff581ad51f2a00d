#pragma once
// The Read Me page of the settings dialog: the content's read-me document in
// a read-only rich-edit control that fills the page. The document is Rich
// Text Format; a read-me that is not (it does not begin with "{\rtf") is shown
// as plain text. Damaged RTF shows what the control makes of it, never more
// than the text limit; RTF whose groups nest deeper than the control's reader
// can follow is not loaded and leaves the page empty. The page opens no links.
#include "engine/dialog/settings_page.h"

#include <string>

// A read-only rich-edit control from a dialog template, loaded from memory.
class RichTextView {
public:
    // The most characters the control holds; set again before every load.
    static constexpr LPARAM kTextLimit = 1048576;

    // Makes the control's window class known; call before a template that
    // uses it is created. False when the library cannot be loaded.
    static bool registerClass();

    void attach(HWND control);
    HWND hwnd() const { return control_; }
    // Shows every text that carries no font of its own in `font`, in its
    // normal weight (the control's own default may be a bold system font).
    void setDefaultFont(HFONT font);
    // Replaces the whole content by `text`: RTF when it begins with "{\rtf",
    // plain text otherwise; nothing for RTF nested too deeply to read.
    void setRichText(const std::string& text);

private:
    void streamIn(const std::string& text, UINT format);
    HWND control_ = nullptr;
};

class ReadMePage : public SettingsPage {
public:
    // `text` must outlive the page.
    explicit ReadMePage(const std::string& text);
    RichTextView& view() { return view_; }

protected:
    bool onInitDialog() override;

private:
    const std::string& text_;
    RichTextView view_;
};
