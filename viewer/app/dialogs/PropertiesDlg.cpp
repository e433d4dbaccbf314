/*
 * Fills a read-only view of one image's path and report once, in the constructor; nothing updates
 * it afterwards. The report passes through ReportForDisplay on its way into the text box. The link
 * button hands a stored copy of the link to the caller's function, so how it is opened is the
 * caller's matter.
 */
#include "PropertiesDlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivel {

// Only the pair is replaced: "a\r\nb" becomes "a\nb", while a carriage return on its own stays.
// The bytes are read as UTF-8.
QString ReportForDisplay(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

CPropertiesDlg::CPropertiesDlg(const QString& path, const PropertiesReport& report,
                               std::function<void(const std::string& link)> openLink, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PropertiesDlg"));
    setWindowTitle(QStringLiteral("Properties"));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);

    path_ = new QLineEdit(path, this);
    path_->setObjectName(QStringLiteral("path"));
    path_->setReadOnly(true);
    // Setting the text leaves the cursor at its end; moving it back shows the start of a path
    // wider than the field.
    path_->setCursorPosition(0);

    report_ = new QPlainTextEdit(this);
    report_->setObjectName(QStringLiteral("report"));
    report_->setReadOnly(true);
    report_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    report_->setPlainText(ReportForDisplay(report.text));

    link_ = new QPushButton(QStringLiteral("&Google Maps"), this);
    link_->setObjectName(QStringLiteral("linkButton"));
    link_->setVisible(report.hasMapLink);
    // Copied, because `report` is only a reference and the click comes after the constructor has
    // returned.
    const std::string link = report.mapLink;
    connect(link_, &QPushButton::clicked, this, [openLink = std::move(openLink), link] {
        if (openLink) openLink(link);
    });

    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    close->setFocus();  // Enter and Space close; the read-only fields are for reading and copying

    auto* fields = new QVBoxLayout;
    fields->addWidget(path_);
    fields->addWidget(report_, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(fields, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(link_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // 329 x 234 dialog units: a quarter of the average character width across, an eighth of the
    // line height down.
    const QFontMetrics metrics(font());
    // Multiplied before dividing to keep the fraction: at an average width of 7 pixels, 329 * 7 /
    // 4 gives 575, while 7 / 4 taken first would give 1 and so 329.
    resize(329 * metrics.averageCharWidth() / 4, 234 * metrics.height() / 8);
}

}  // namespace brivel
