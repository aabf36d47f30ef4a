#pragma once
// A toolbar built from command ids shows each command's picture from the shared table, icon
// only, while its actions keep their texts.

#include "shell/controls/command_icon.h"

#include <QAction>
#include <QToolBar>

#include <gtest/gtest.h>

namespace qv::test {

inline void ExpectPicturedToolBar(const QToolBar& bar)
{
    EXPECT_EQ(bar.toolButtonStyle(), Qt::ToolButtonIconOnly);
    for (QAction* a : bar.actions()) {
        if (a->isSeparator())
            continue;
        const int id = a->data().toInt();
        SCOPED_TRACE(id);
        EXPECT_TRUE(qv::controls::HasCommandIcon(id));
        EXPECT_FALSE(a->icon().isNull());
        EXPECT_EQ(a->icon().cacheKey(), qv::controls::CommandIcon(id).cacheKey());
        EXPECT_FALSE(a->text().isEmpty() && a->toolTip().isEmpty());
    }
}

} // namespace qv::test
