#include "export/reportprinter.h"

#include "export/filesave.h"
#include "export/report.h"

#include <QLoggingCategory>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace tovra
{

// Off by default; QT_LOGGING_RULES="tovra.export=true" turns it on.
namespace
{
Q_LOGGING_CATEGORY(lcExport, "tovra.export", QtCriticalMsg)
}

void PrintReportFile(const QString& reportPath, const QString& pdfPath)
{
    ReportPrinter::Start(reportPath, pdfPath);
}

ReportPrinter* ReportPrinter::Start(const QString& reportPath, const QString& pdfPath)
{
    // The object has no parent and deletes itself; callers must not delete it or rely on the
    // pointer after finished.
    return new ReportPrinter(reportPath, pdfPath);
}

ReportPrinter::ReportPrinter(const QString& reportPath, const QString& pdfPath)
    : m_pdfPath(pdfPath), m_view(std::make_unique<QWebEngineView>())
{
    m_giveUp.setSingleShot(true);
    connect(&m_giveUp, &QTimer::timeout, this, [this] { Finish(false); });
    m_giveUp.start(kGiveUpMs);
    connect(m_view.get(), &QWebEngineView::loadFinished, this, &ReportPrinter::OnLoaded);
    connect(m_view.get(), &QWebEngineView::printFinished, this, &ReportPrinter::Finish);
    m_view->load(QUrl::fromLocalFile(reportPath));
}

ReportPrinter::~ReportPrinter() = default;

void ReportPrinter::OnLoaded(bool ok)
{
    // The page reports each load once; a second report (a reload) changes nothing.
    if (m_loaded || m_finished)
        return;
    m_loaded = true;
    if (!ok) {
        Finish(false);
        return;
    }
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull()) {
        m_printer = std::make_unique<QPrinter>(printer, QPrinter::HighResolution);
        m_view->print(m_printer.get());
        return;
    }
    m_toPdf = true;
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    // The page hands the PDF over in memory, so it is written like every other file of the
    // viewer (never through a link planted under its name).
    QPointer<ReportPrinter> self(this);
    m_view->page()->printToPdf(
        [self](const QByteArray& pdf) {
            if (self)
                self->Finish(!pdf.isEmpty() && SaveBytes(self->m_pdfPath, pdf));
        },
        layout);
}

void ReportPrinter::Finish(bool ok)
{
    if (m_finished)
        return;
    m_finished = true;
    m_giveUp.stop();
    qCInfo(lcExport, "print report %s ", ok ? "done" : "failed");
    Q_EMIT finished(ok, m_toPdf);
    deleteLater();
}

} // namespace tovra
