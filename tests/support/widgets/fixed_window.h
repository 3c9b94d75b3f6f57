// What a window manager is told of a fixed window: a title and a close box,
// no minimise or maximise button, a size it cannot change.
#pragma once

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace testsupport {

// dialog: a dialog's type (an owned window, kept out of the task bar).
inline void expectFixedWindow(QWidget& w, bool dialog = true) {
    SCOPED_TRACE(w.objectName().toStdString());
    w.show();
    ASSERT_TRUE(w.isWindow());
    ASSERT_NE(w.windowHandle(), nullptr);
    // The native window's flags are what the window manager reads.
    const Qt::WindowFlags f = w.windowHandle()->flags();
    EXPECT_EQ(f & Qt::WindowType_Mask, dialog ? Qt::Dialog : Qt::Window);
    EXPECT_TRUE(f & Qt::WindowTitleHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(f & Qt::FramelessWindowHint);
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_EQ(w.size(), w.minimumSize());
}

}  // namespace testsupport
