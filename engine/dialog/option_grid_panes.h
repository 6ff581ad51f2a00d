#pragma once
// The option grid's two panes: the rows (the list of categories and options)
// and the description of the selected row under them.
#include "engine/dialog/option_grid.h"

class OptionGrid::Rows : public Window {
public:
    explicit Rows(OptionGrid& grid) : grid_(grid) {}

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    OptionItem* itemByNumber(OptionItem* from, int number);
    OptionGrid& grid_;
};

class OptionGrid::Description : public Window {
public:
    explicit Description(OptionGrid& grid) : grid_(grid) {}

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            paintClient([this](HDC dc, const RECT& client) { grid_.paintDescription(dc, client); },
                        true);
            return 0;
        default:
            return defaultProc(msg, wp, lp);
        }
    }

private:
    OptionGrid& grid_;
};
