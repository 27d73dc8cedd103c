// Prints a written report: the page is loaded in a web engine page that is never shown
// and printed to the system's default printer, or, where no printer is set up, to a PDF
// file. Nothing is shown to the user either way.
//
// Threads: UI thread. The printer object lives until its job has ended, then deletes
// itself.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QPrinter;
class QWebEngineView;

namespace tovra
{

class ReportPrinter : public QObject
{
    Q_OBJECT
public:
    // Starts printing reportPath; the PDF, when one is made, goes to pdfPath.
    static ReportPrinter* Start(const QString& reportPath, const QString& pdfPath);
    ~ReportPrinter() override;

    // Gives up on a page that neither loads nor prints within this time.
    static constexpr int kGiveUpMs = 60000;

Q_SIGNALS:
    // toPdf: no printer was set up and the PDF was the target. Emitted once, just before
    // the object goes.
    void finished(bool ok, bool toPdf);

private:
    ReportPrinter(const QString& reportPath, const QString& pdfPath);
    void OnLoaded(bool ok);
    void Finish(bool ok);

    QString m_pdfPath;
    std::unique_ptr<QWebEngineView> m_view;
    std::unique_ptr<QPrinter> m_printer;
    QTimer m_giveUp;
    bool m_loaded = false;
    bool m_toPdf = false;
    bool m_finished = false;
};

} // namespace tovra
