// Writes the skin contact sheet and screenshots of the skinned dialogs, the loading
// indicator and a skinned list into a folder:
//   tovra-skin-shots OUTDIR
#include "catalogue/skinlistctrl.h"
#include "res/resources.h"
#include "skin/information.h"
#include "skin/loadingdlg.h"
#include "skin/memdc.h"
#include "skin/notifydlg.h"
#include "skin/skinbutton.h"
#include "skin/skintext.h"
#include "skin/tpstatic.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace tovra;

namespace
{

// Both ends of a pair are included, so {214, 228} adds 15 numbers and {332, 332} adds one. The
// ranges do not overlap, so no picture is placed twice. They are not sorted either: their order
// here is the order on the sheet.
std::vector<int> AllNumbers()
{
    std::vector<int> numbers = {128, 197};
    const std::pair<int, int> ranges[] = {
        {214, 228}, {230, 231}, {233, 235},   {332, 332}, {401, 401}, {285, 295},
        {198, 198}, {200, 200}, {236, 255},   {262, 265}, {270, 284}, {296, 315},
        {324, 327}, {343, 350}, {1153, 1156}, {202, 204}, {207, 208}, {213, 213},
        {351, 352}, {229, 229}, {338, 342},   {374, 381}, {382, 393}};
    for (auto [a, b] : ranges)
        for (int n = a; n <= b; ++n)
            numbers.push_back(n);
    return numbers;
}

// Works in two passes, because the height of the sheet is known only once the pictures have their
// places: the first lays out cells in rows, the second paints them.
QImage ContactSheet()
{
    const int sheetWidth = 1600, gap = 14, label = 16, maxWidth = 520;
    struct Placed {
        int number;
        QRect rect;
        QImage image;
    };
    std::vector<Placed> placed;
    int x = gap, y = gap, rowHeight = 0;
    for (int n : AllNumbers()) {
        QImage image = SkinImage(n);
        if (image.isNull())
            continue;
        // Tiny pieces are shown four times larger, wide ones scaled down to fit.
        if (image.width() <= 24 && image.height() <= 24)
            image = image.scaled(image.size() * 3, Qt::KeepAspectRatio, Qt::FastTransformation);
        else if (image.width() > maxWidth)
            image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
        // A narrow picture still gets a cell 40 wide, which leaves room for the number under it.
        const int w = std::max(image.width(), 40);
        // The right margin counts too. With pictures 520 wide, x runs 14, 548, 1082, and a third
        // would need 1082 + 520 + 14 = 1616, so it starts a new row.
        if (x + w + gap > sheetWidth) {
            x = gap;
            y += rowHeight + label + gap;
            rowHeight = 0;
        }
        placed.push_back({n, QRect(x, y, w, image.height()), image});
        x += w + gap;
        rowHeight = std::max(rowHeight, image.height());
    }
    // The last row is not closed by a wrap, so its height and label are added here. With no
    // pictures this still gives a valid height of 44.
    const int height = y + rowHeight + label + gap;
    QImage sheet(sheetWidth, height, QImage::Format_RGB32);
    sheet.fill(QColor(58, 60, 64));
    QPainter p(&sheet);
    p.setFont(SkinFont("Arial", 11, 700));
    for (const Placed& item : placed) {
        p.drawImage(item.rect.topLeft(), item.image);
        p.setPen(QColor(230, 232, 236));
        // QRect::bottom() is the last pixel row inside the rectangle, so adding 2 leaves one blank
        // row between picture and number.
        p.drawText(QRect(item.rect.left(), item.rect.bottom() + 2, item.rect.width() + 20, label),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::number(item.number));
    }
    return sheet;
}

// A failure is only reported and returned, so the caller can go on with the next picture and
// settle the exit status at the end.
bool Save(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Expects a widget that is already set up. Events run before the first grab so that pending show
// and layout work is done, and the widget stays shown until its owner destroys it.
QImage Shot(QWidget& widget)
{
    widget.show();
    QApplication::processEvents();
    widget.grab(); // first paint builds the cached background
    return widget.grab().toImage();
}

// The drive dialog's look, assembled from the same parts the catalogue's dialog uses.
class DrivePreview : public QWidget
{
public:
    DrivePreview()
    {
        setFixedSize(400, 200);
        title = new CTPStatic(this, 1131);
        title->setText("블랙박스 드라이브를 선택하세요.");
        title->SetTextColour(Qt::white);
        title->SetFontFace("Arial", 10);
        title->SetWeight(700);
        title->AddTextFormat(DT_SINGLELINE | DT_VCENTER);
        title->setGeometry(10, 5, 390, 25);
        prompt = new CTPStatic(this, 1132);
        prompt->setText("드라이브 선택 : ");
        prompt->SetFontFace("Arial", 10);
        prompt->AddTextFormat(DT_SINGLELINE | DT_VCENTER);
        prompt->setGeometry(10, 60, 150, 25);
        auto* combo = new QComboBox(this);
        combo->setObjectName("1133");
        combo->addItems({"/media/user/CARD/", "/media/user/USB/"});
        combo->setFont(SkinFont("Arial", 13));
        combo->setGeometry(170, 60, 210, 25);
        auto* ok = new CSkinButton(this, 1);
        ok->SetStateBitmaps(380, 381, 381, 0);
        ok->setGeometry(40, 156, 150, 32);
        auto* close = new CSkinButton(this, 1130);
        close->SetStateBitmaps(378, 379, 379, 0);
        close->setGeometry(210, 156, 150, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        background.Paint(p, rect(), PictureBackground(374), {title, prompt});
    }

private:
    // A member, not a local of paintEvent, so that what the first grab caches is still there for
    // the second.
    CachedBackground background;
    CTPStatic* title;
    CTPStatic* prompt;
};

QImage ListShot()
{
    QWidget window;
    window.setFixedSize(320, 260);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(30, 32, 36));
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    const QFont font = SkinCellFont("Tahoma", 14);
    auto* dates = new CSkinListCtrl(&window, 1067);
    auto* files = new CSkinListCtrl(&window, 1066);
    for (CSkinListCtrl* list : {dates, files}) {
        list->setFont(font);
        list->SetBkColor(QColor(22, 24, 25));
        list->SetTextColor(QColor(200, 200, 200));
        list->SetSelectionColour(QColor(3, 91, 156));
    }
    dates->InsertColumn(0, "날짜", 73);
    dates->setGeometry(10, 10, 73, 240);
    // Gives the days 26 to 31; a seventh row would run past the end of the month.
    for (int d = 0; d < 6; ++d)
        dates->InsertItem(d, QString("2013-12-%1").arg(26 + d));
    files->SetCheckBoxes(true);
    files->SetHeaderDragDrop(true);
    files->InsertColumn(0, "", 20);
    files->InsertColumn(1, "분/초", 70);
    files->InsertColumn(2, "녹화타입", 70);
    files->InsertColumn(3, "", 0);
    files->InsertColumn(4, "", 0);
    // Lists column indexes from left to right, so the empty column 0 is drawn third, after the two
    // text columns. It names all five columns and so has to follow their insertion. The visible
    // widths, 70 + 70 + 20, fill the list's 160; columns 3 and 4 have no width.
    files->SetColumnOrderArray({1, 2, 0, 3, 4});
    files->setGeometry(120, 10, 160, 240);
    const char* kinds[] = {"상시", "이벤트", "주차", "사진"};
    for (int r = 0; r < 30; ++r) {
        files->InsertItem(r, "");
        // Both parts are padded to two digits: row 5 reads "10:05" and row 29 reads "58:29".
        files->SetItemText(
            r, 1, QString("%1:%2").arg(r * 2, 2, 10, QChar('0')).arg(r % 60, 2, 10, QChar('0')));
        files->SetItemText(r, 2, kinds[r % 4]);
    }
    files->SetCheck(2, true);
    files->SetCheck(3, true);
    for (CSkinListCtrl* list : {dates, files}) {
        list->SetupSkin(0, 16);
        // Row 0 must exist by now. The second set of flags is the mask of bits to change, so both
        // states are switched on together.
        list->SetItemState(0, CSkinListCtrl::LVIS_SELECTED | CSkinListCtrl::LVIS_DROPHILITED,
                           CSkinListCtrl::LVIS_SELECTED | CSkinListCtrl::LVIS_DROPHILITED);
    }
    window.show();
    QApplication::processEvents();
    // One line down and one up runs the scrolling code yet ends at the top again, with the
    // selected row in view.
    files->SendScroll(CSkinListCtrl::SB_LINEDOWN);
    files->SendScroll(CSkinListCtrl::SB_LINEUP);
    QApplication::processEvents();
    return window.grab().toImage();
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before any widget. It also removes Qt's own options from argc and argv, so the
    // check below sees only what is left.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tovra-skin-shots OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // Later results are joined with &=, which does not short-circuit: one failed picture does not
    // keep the others from being made.
    bool ok = Save(ContactSheet(), out + "/skin-contact-sheet.png");

    {
        NotifyDlg one;
        one.SetTitle("알림");
        one.SetMessage("선택한 파일이 없습니다.");
        one.SetWithCancel(0);
        one.AddMessageFormat(37);
        // Called by hand, after the setters, because the dialog is only shown here and not run.
        one.OnInitDialog();
        ok &= Save(Shot(one), out + "/notify-one-button.png");
    }
    {
        NotifyDlg two;
        two.SetTitle("종료");
        two.SetMessage("프로그램을 종료하시겠습니까?\r\n재생 중인 영상은 중지됩니다.");
        two.SetWithCancel(1);
        two.OnInitDialog();
        ok &= Save(Shot(two), out + "/notify-two-buttons.png");
    }
    {
        // Declared before the dialog, so the folder outlives it and is removed at the end of the
        // block.
        QTemporaryDir card;
        QFile cfg(card.filePath("menu.cfg"));
        if (cfg.open(QIODevice::WriteOnly)) {
            // The explicit length 13 keeps the closing zero byte after the 12 characters. The text
            // starts at offset 100.
            cfg.write(QByteArray(100, ' ') + QByteArray("KX40_V2.10.3\0", 13));
            cfg.close();
        }
        CInformation info;
        info.SetDeviceFolder(card.path() + "/");
        info.OnInitDialog();
        ok &= Save(Shot(info), out + "/information.png");
    }
    {
        DrivePreview drive;
        ok &= Save(Shot(drive), out + "/drive-dialog.png");
    }
    {
        CLoadingDlg loading;
        loading.SetFramePeriod(300);
        loading.ShowAt(QRect());
        QElapsedTimer wait;
        wait.start();
        // The frame can only advance while events are processed. After 3 seconds the loop gives up
        // and whatever frame is showing is saved.
        while (loading.ShownFrame() < 1 && wait.elapsed() < 3000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ok &= Save(loading.grab().toImage(), out + "/loading.png");
        loading.HideLoading();
    }
    ok &= Save(ListShot(), out + "/skinned-lists.png");
    return ok ? 0 : 1;
}
