// The order in which the Tab key visits a window's widgets.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <initializer_list>
#include <string>
#include <vector>

struct NamedWidget {
    QWidget* widget;
    const char* name;
};

// Expects Tab to visit exactly these widgets of the window, in this order (disabled and hidden
// ones included: they take their place once usable). A widget not listed shows as its class.
inline void ExpectTabOrder(QWidget* window, std::initializer_list<NamedWidget> expected) {
    std::vector<std::string> want;
    for (const NamedWidget& entry : expected) want.push_back(entry.name);
    std::vector<std::string> chain;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->window() != window) continue;
        std::string name = w->metaObject()->className();
        for (const NamedWidget& entry : expected) {
            if (entry.widget == w) name = entry.name;
        }
        chain.push_back(name);
    }
    EXPECT_EQ(chain, want);
}

// A dialog of a form: Tab follows the form, and once shown the dialog opens on its first widget.
inline void ExpectFormKeyboard(QWidget* dialog, std::initializer_list<NamedWidget> expected) {
    ExpectTabOrder(dialog, expected);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QWidget* first = expected.begin()->widget;
    EXPECT_TRUE(QTest::qWaitFor([first] { return QApplication::focusWidget() == first; }))
        << "the dialog does not open on " << expected.begin()->name;
}
