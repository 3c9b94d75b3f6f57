#include "platform/report/output_p.h"
#include "platform/report/report.h"
#include "platform/widgets/printjob.h"
#include "platform/widgets/preview.h"
#include "platform/widgets/qtdialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::report {

// A non-modal window of its own per preview; it owns the layout it shows
// until the user closes it.
class PreviewWindow : public QDialog {
public:
    PreviewWindow(std::unique_ptr<Report> layout, Document doc)
        : layout_(std::move(layout)), doc_(std::move(doc)), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
        setObjectName(QStringLiteral("ReportPreview"));
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowFlags(Qt::Window);
        setModal(false);
        setWindowTitle(doc_.title.isEmpty() ? QStringLiteral("Предварительный просмотр") : doc_.title);

        printer_->setFullPage(true);
        printer_->setDocName(windowTitle());
        fitPaper();

        preview_ = new QPrintPreviewWidget(printer_.get(), this);
        preview_->setObjectName(QStringLiteral("preview"));
        connect(preview_, &QPrintPreviewWidget::paintRequested, this,
                [this](QPrinter* p) { paintOn(*p); });

        auto* bar = new QHBoxLayout;
        const auto button = [&](const QString& name, const QString& text, auto slot) {
            auto* b = new QPushButton(text, this);
            b->setObjectName(name);
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, slot);
            bar->addWidget(b);
        };
        button(QStringLiteral("cmdPrint"), QStringLiteral("Печать..."), [this] { printWithDialog(); });
        button(QStringLiteral("cmdZoomIn"), QStringLiteral("Крупнее"), [this] { preview_->zoomIn(); });
        button(QStringLiteral("cmdZoomOut"), QStringLiteral("Мельче"), [this] { preview_->zoomOut(); });
        button(QStringLiteral("cmdFitWidth"), QStringLiteral("По ширине"), [this] { preview_->fitToWidth(); });
        bar->addStretch();
        button(QStringLiteral("cmdClose"), QStringLiteral("Закрыть"), [this] { close(); });

        auto* box = new QVBoxLayout(this);
        box->addLayout(bar);
        box->addWidget(preview_, 1);
        resize(900, 1000);
    }

    ~PreviewWindow() override {
        // The preview widget paints on the printer: it goes first.
        delete preview_;
    }

private:
    // The preview shows the paper the printer would print on.
    void fitPaper() {
        printer_->setPageLayout(detail::paperFor(QPrinterInfo(*printer_), doc_).layout);
    }

    void paintOn(QPrinter& printer) {
        QPainter painter(&printer);
        detail::paintAll(painter, printer, doc_);
    }

    // Printing from here has no caller to hand a failure to: the user is told.
    void printWithDialog() {
        QPrintDialog dialog(printer_.get(), this);
        if (platform::widgets::runModal(dialog) != QDialog::Accepted) return;
        try {
            if (printer_->outputFormat() == QPrinter::PdfFormat)
                writePdf(doc_, printer_->outputFileName());
            else
                detail::submitJob(QPrinterInfo(*printer_), doc_, printer_->copyCount());
        } catch (const Error& e) {
            platform::ui::msgBox(e.description());
        }
        fitPaper();
        preview_->updatePreview();
    }

    std::unique_ptr<Report> layout_;
    Document doc_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* preview_ = nullptr;
};

QWidget* ReportShow(std::unique_ptr<Report> layout) {
    if (!layout) return nullptr;
    layout->activate();
    Document doc = layout->run();
    auto* w = new PreviewWindow(std::move(layout), std::move(doc));
    w->show();
    return w;
}

}  // namespace platform::report
