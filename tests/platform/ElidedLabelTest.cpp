// A label for texts that users write, laid out beside other widgets in a window narrower than its text.

#include "platform/ui/ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QChar kEllipsis(0x2026);

// A row as the list cells lay theirs out: the title takes what room the count beside it leaves.
struct TitleRow {
    explicit TitleRow(const QString& text) {
        title->setText(text);
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(title, 1);
        layout->addWidget(count);
        window.resize(kWidth, 40);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    static constexpr int kWidth = 200;
    QWidget window;
    platform::ElidedLabel* title = new platform::ElidedLabel;
    QLabel* count = new QLabel(QStringLiteral("3/4"));
};

TEST(ElidedLabelTest, ALongTextEndsInAnEllipsisWhereTheLayoutEndsTheLabel) {
    const QString text =
        QStringLiteral("A world far longer than the row it is shown in, as players name theirs");
    TitleRow row(text);

    // The window keeps its width: the label does not ask the layout for its whole text.
    EXPECT_EQ(row.window.width(), TitleRow::kWidth);
    EXPECT_LT(row.title->width(), row.title->fontMetrics().horizontalAdvance(text));
    EXPECT_EQ(row.title->text(), text);
    EXPECT_TRUE(row.title->shownText().endsWith(kEllipsis)) << row.title->shownText().toStdString();
    EXPECT_LE(row.title->fontMetrics().horizontalAdvance(row.title->shownText()), row.title->width());
    // The count beside it is whole and in sight.
    EXPECT_GE(row.count->width(), row.count->sizeHint().width());
    EXPECT_LE(row.count->geometry().right(), row.window.width() - 1);

    // A text that fits is shown whole.
    row.title->setText(QStringLiteral("Castle"));
    EXPECT_EQ(row.title->shownText(), QStringLiteral("Castle"));
}

// A wrapped label shows the lines its height holds: a word wider than the label breaks inside it, and the
// last line ends in "…" when text remains; a text that fits is shown whole, wrapped.
TEST(ElidedLabelTest, AWrappedTextShowsTheLinesItsHeightHoldsTheLastEndingInAnEllipsis) {
    struct Case {
        const char* name;
        QString text;
        bool shortened;
    };
    const Case cases[] = {
        {"many words",
         QStringLiteral("Bring stone wood and a pickaxe as we build a castle with towers on every hill"),
         true},
        {"one long word", QString(80, QLatin1Char('w')), true},
        {"a few words", QStringLiteral("Bring stone wood"), false},
    };
    platform::ElidedLabel label;
    label.setWordWrap(true);
    const int lineSpacing = label.fontMetrics().lineSpacing();
    label.resize(80, 2 * lineSpacing + lineSpacing / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label.setText(c.text);
        const QStringList lines = label.shownText().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), 2);
        for (const QString& line : lines)
            EXPECT_LE(label.fontMetrics().horizontalAdvance(line), label.width()) << line.toStdString();
        EXPECT_EQ(lines.last().endsWith(kEllipsis), c.shortened) << lines.last().toStdString();
        if (!c.shortened) {
            EXPECT_EQ(lines.join(QLatin1Char(' ')), c.text);
        }
        // A layout that has the room gives the label every line of the text.
        EXPECT_EQ(label.heightForWidth(label.width()) > label.height(), c.shortened);
    }
}

} // namespace

// A wrapped label is as tall as its lines and the glyphs below them: at small sizes an underscore lies below
// the font's descent, and the last line's would be cut off.
TEST(ElidedLabelTest, TheUnderscoresOfTheLastLineAreDrawn) {
    const auto inkInLastRows = [](const QString& text) {
        platform::ElidedLabel label;
        QFont small = label.font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        label.setFont(small);
        label.setWordWrap(true);
        label.setText(text);
        label.resize(200, label.heightForWidth(200));
        const QImage drawn = label.grab().toImage();
        const QRgb background = drawn.pixel(drawn.width() - 1, drawn.height() - 1);
        int ink = 0;
        for (int y = drawn.height() - 2; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x)
                ink += drawn.pixel(x, y) != background ? 1 : 0;
        }
        return ink;
    };
    EXPECT_GT(inkInLastRows(QStringLiteral("my_big_world")), inkInLastRows(QStringLiteral("my big world")));
}
