#pragma once
// Stand-ins for the form controls the windows are drawn with where Qt's own
// widgets behave differently: a button whose caption wraps, a data grid with
// column footers, and a plain line drawn between two points.
#include <QLine>
#include <QPushButton>
#include <QTableView>

#include <map>

namespace platform::ui {

// A push button whose caption wraps onto several lines when it does not fit.
class WrapButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrapButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A table view with a strip of column footers under the rows.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setColumnFooter(int column, const QString& text);
    QString columnFooter(int column) const;
    void setColumnFootersVisible(bool visible);
    bool columnFootersVisible() const { return footersVisible_; }
    // The footer strip (for tests and for painting); hidden when footers are off.
    QWidget* footer() const { return footer_; }

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class DataGridFooter;
    QWidget* footer_;
    std::map<int, QString> footers_;
    bool footersVisible_ = false;
    bool inGeometries_ = false;

    int footerHeight() const;
    void fitVerticalRange();
};

// A line between two points in its parent's coordinates, `width` pixels thick.
class FrameLine : public QWidget {
    Q_OBJECT
public:
    explicit FrameLine(QWidget* parent = nullptr);

    void setLine(const QLine& line);
    QLine line() const { return line_; }
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void setLineWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLine line_;
    QColor color_;
    int width_ = 1;
};

}  // namespace platform::ui
