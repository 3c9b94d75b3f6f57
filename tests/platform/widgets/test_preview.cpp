// The engine's preview: a window of its own per layout, owning it until closed.
#include "platform/widgets/preview.h"

#include <QCoreApplication>
#include <QPrintPreviewWidget>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform::report;

namespace {

// A one-label report that tells the test about its life: it logs its events and sets a flag when
// destroyed. Both targets belong to the caller and must outlive it.
class Note : public Report {
public:
    Note(bool* released, QStringList* log) : Report("Note"), released_(released), log_(log) {
        detail().height = 300;
        detail().addLabel("Label1", {0, 0, 2000, 283}, "Текст");
    }
    ~Note() override { *released_ = true; }

protected:
    void activate() override { *log_ << "Activate"; }
    void fetchData(bool& eof) override {
        *log_ << "FetchData";
        // The first call compares 0 and reports data, the second compares 1 and ends, so there is
        // one record and one page.
        eof = fetched_++ > 0;
    }

private:
    bool* released_;
    QStringList* log_;
    int fetched_ = 0;
};

TEST(Preview, EachPreviewIsAWindowOwningItsLayoutUntilClosed) {
    bool released1 = false, released2 = false;
    QStringList log1, log2;
    QWidget* w1 = ReportShow(std::make_unique<Note>(&released1, &log1));
    // Both events have run before ReportShow returns; later entries are left open.
    EXPECT_EQ(log1.mid(0, 2), QStringList({"Activate", "FetchData"}));
    QWidget* w2 = ReportShow(std::make_unique<Note>(&released2, &log2));
    ASSERT_TRUE(w1 && w2);
    EXPECT_NE(w1, w2);
    EXPECT_TRUE(w1->isVisible());
    EXPECT_FALSE(w1->isModal());
    auto* preview = w1->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    preview->updatePreview();
    EXPECT_EQ(preview->pageCount(), 1);

    w1->close();
    // Closing only schedules the deletion, and no event loop runs here, so the pending delete
    // events are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(released1);
    EXPECT_FALSE(released2);
    w2->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(released2);
}

}  // namespace
