// Scripts run in a web view's page, for the tests of the map panel and the windows that
// hold it.
#pragma once

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace tovra::test
{

// The page's answer to `script`, as text; empty when the page gave none within 10 s (a page
// being replaced may not answer; the callers poll, or compare the answer with what they
// expect).
inline QString Eval(QWebEngineView* view, const QString& script)
{
    // The answer may come after the wait gave up: it lands in state the callback shares.
    struct Answer {
        QString text;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    view->page()->runJavaScript(script, [answer](const QVariant& v) {
        answer->text = v.toString();
        answer->done = true;
    });
    (void)QTest::qWaitFor([&] { return answer->done; }, 10000);
    return answer->text;
}

// Waits until the view shows `file` and the page has loaded completely.
inline bool WaitLoaded(QWebEngineView* view, const QString& file)
{
    return QTest::qWaitFor(
        [&] {
            return view->url().fileName() == file &&
                   Eval(view, "document.readyState") == "complete";
        },
        20000);
}

} // namespace tovra::test
