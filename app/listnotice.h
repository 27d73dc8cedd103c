// A short word in the file list's place: what the lists cannot show by themselves (how many
// recordings of the card could not be read, that the card was removed, how to open a card
// folder without a removable drive). It is a band over the bottom of the list, no window of
// its own and no question: it stays until the next card is listed or the user clicks it.
// UI thread only.
#pragma once

#include <QLabel>

namespace tovra
{

class ListNotice : public QLabel
{
    Q_OBJECT
public:
    // list: the widget whose bottom the band covers (it follows its size and visibility).
    explicit ListNotice(QWidget* list);

    // Shows text (an empty text hides the band).
    void Say(const QString& text);
    void Clear() { Say(QString()); }
    // What the band says now; empty when it is hidden.
    QString said() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Place();

    QString m_text;
};

} // namespace tovra
