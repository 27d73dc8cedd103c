// Where the main window's controls sit.
#include "app/dunixdlg.h"

#include <QTreeView>

namespace tovra
{

void CDunixDlg::LayoutLists(int extraHeight)
{
    const int r = width();
    const int b = height();
    const int h = b + extraHeight - 474;
    m_dateList->setGeometry(r - 315, 71, 73, h);
    m_hourList->setGeometry(r - 231, 71, 39, h);
    m_fileList->setGeometry(r - 181, 71, 160, h);
    for (QTreeView* list : {m_dateList, m_hourList, m_fileList})
        list->show();
}

} // namespace tovra
