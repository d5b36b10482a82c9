#pragma once

class QAbstractButton;

namespace terral {

// What the main window asks of each of its pages, whatever the page holds.
class Page
{
public:
    virtual ~Page() = default;
    // The page's own step after it is shown from the main menu.
    virtual void enterFromMenu() {}
    // The tile that leaves the page; Esc clicks it.
    virtual QAbstractButton *backTile() const = 0;

protected:
    Page() = default;
    Page(const Page &) = delete;
    Page &operator=(const Page &) = delete;
};

} // namespace terral
