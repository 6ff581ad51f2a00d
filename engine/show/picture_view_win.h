#pragma once
// PictureView: a child window showing one picture held in memory as the bytes
// of an image file, fitted (aspect kept, centred on black) or stretched, with
// an optional one-pixel sunken frame. Without a picture it shows the button
// face colour. On a 256-colour display the picture is reduced once to the
// halftone palette and drawn with it.
#include "framework/window.h"
#include "imaging/image.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class PictureView : public Window {
public:
    PictureView() = default;
    ~PictureView() override;

    // A visible child over rect with empty text.
    bool create(HWND parent, const RECT& rect, UINT id);

    void setFit(bool fit) { fit_ = fit; }
    void setBorder(bool border) { border_ = border; }
    bool fit() const { return fit_; }
    bool border() const { return border_; }

    // Replaces the picture with the decoded data and repaints at once. False
    // when the data cannot be decoded: the view then has no picture.
    bool load(const uint8_t* data, size_t length);

    bool hasPicture() const { return picture_ != nullptr; }
    // Width and height of the picture; 0 x 0 without one.
    SIZE pictureSize() const;
    const Image* picture() const { return picture_.get(); }

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void paint(HDC dc);

    bool fit_ = true;
    bool border_ = true;
    std::unique_ptr<Image> picture_;
};
