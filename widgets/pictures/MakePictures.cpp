// Draws the program's pictures: the About page's logo (200 x 50, true colour)
// and badge (89 x 32, 256 colours), the five transport glyphs (a normal and a
// greyed 16 x 16 picture side by side) and the program's icon. Built and run
// by hand when a picture changes; the PNG files are kept in the repository:
//   g++ -std=c++20 -fPIC MakePictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make-pictures widgets/pictures app/resources
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

QFont Sans(int px, bool bold = false)
{
    QFont f("Liberation Sans");
    f.setPixelSize(px);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// The maker's mark: a quern stone, a wheel with a hole and six grooves.
void DrawStone(QPainter& p, QPointF centre, double r, const QColor& rim, const QColor& face)
{
    QRadialGradient g(centre - QPointF(r / 3, r / 3), r * 1.4);
    g.setColorAt(0, face.lighter(140));
    g.setColorAt(1, face);
    p.setBrush(g);
    p.setPen(QPen(rim, std::max(1.0, r / 8)));
    p.drawEllipse(centre, r, r);
    p.setPen(QPen(rim, std::max(1.0, r / 10)));
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3 + 0.3;
        p.drawLine(centre + QPointF(std::cos(a), std::sin(a)) * (r * 0.35),
                   centre + QPointF(std::cos(a + 0.35), std::sin(a + 0.35)) * (r * 0.9));
    }
    p.setBrush(Qt::black);
    p.drawEllipse(centre, r * 0.22, r * 0.22);
}

QImage Logo()
{
    QImage img(200, 50, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 50);
    bg.setColorAt(0, QColor(10, 18, 40));
    bg.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(img.rect(), bg);
    DrawStone(p, QPointF(25, 25), 18, QColor(40, 70, 120), QColor(90, 164, 245));
    p.setPen(QColor(230, 240, 255));
    p.setFont(Sans(20, true));
    p.drawText(QRect(50, 4, 148, 26), Qt::AlignLeft | Qt::AlignVCenter, "Quernworks");
    p.setPen(QColor(90, 164, 245));
    p.setFont(Sans(12));
    p.drawText(QRect(51, 28, 148, 16), Qt::AlignLeft | Qt::AlignVCenter, "S O F T W A R E");
    return img;
}

QImage Badge()
{
    QImage img(89, 32, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(img.rect(), QColor(250, 240, 205));
    p.setPen(QColor(120, 80, 20));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 88, 31));
    // A small remote control.
    p.setBrush(QColor(60, 60, 70));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(5, 5, 12, 22), 3, 3);
    p.setBrush(QColor(255, 80, 60));
    p.drawEllipse(QPointF(11, 10), 2.2, 2.2);
    p.setBrush(QColor(200, 200, 210));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            p.drawEllipse(QPointF(8.5 + c * 5, 15.5 + r * 4), 1.4, 1.4);
    p.setPen(QColor(90, 60, 10));
    p.setFont(Sans(9));
    p.drawText(QRect(20, 3, 67, 11), Qt::AlignHCenter | Qt::AlignVCenter, "powered by");
    p.setPen(QColor(20, 40, 110));
    p.setFont(Sans(11, true));
    p.drawText(QRect(19, 13, 69, 16), Qt::AlignHCenter | Qt::AlignVCenter, "MP3Remote");
    p.end();
    return img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

using Shape = std::function<void(QPainter&)>;

// A normal glyph and its greyed form side by side: the greyed one is the
// shape in grey with a white copy one pixel down and right.
QImage Glyph(const Shape& shape)
{
    QImage img(32, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    shape(p);
    p.translate(17, 1);
    p.setBrush(Qt::white);
    shape(p);
    p.translate(-1, -1);
    p.setBrush(QColor(128, 128, 128));
    shape(p);
    return img;
}

void Triangle(QPainter& p, bool right, int x0, int x1)
{
    QPolygonF t;
    if (right)
        t << QPointF(x0, 3) << QPointF(x1, 8) << QPointF(x0, 13);
    else
        t << QPointF(x1, 3) << QPointF(x0, 8) << QPointF(x1, 13);
    p.drawPolygon(t);
}

QImage Icon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 128.0, size / 128.0);
    // A record of tracks: a dark disc with grooves and a blue label.
    QRadialGradient g(QPointF(54, 50), 80);
    g.setColorAt(0, QColor(70, 70, 80));
    g.setColorAt(1, QColor(15, 15, 20));
    p.setBrush(g);
    p.setPen(QPen(QColor(5, 5, 10), 3));
    p.drawEllipse(QPointF(64, 64), 60, 60);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(110, 110, 120), 1.5));
    for (int r = 28; r <= 54; r += 6)
        p.drawEllipse(QPointF(64, 64), r, r);
    p.setBrush(QColor(90, 164, 245));
    p.setPen(QPen(QColor(30, 70, 140), 2));
    p.drawEllipse(QPointF(64, 64), 22, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 128));
    // A note on the label.
    p.drawEllipse(QPointF(59, 72), 6, 4.5);
    p.drawRect(QRectF(63, 52, 3, 20));
    p.drawRect(QRectF(63, 52, 9, 3));
    return img;
}

bool Save(const QImage& img, const QString& path)
{
    const bool ok = img.save(path, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURES_DIR ICON_DIR\n", argv[0]);
        return 2;
    }
    const QString dir = argv[1];
    const QString iconDir = argv[2];
    bool ok = Save(Logo(), dir + "/logo.png") && Save(Badge(), dir + "/badge.png");
    ok = ok && Save(Glyph([](QPainter& p) {
                   Triangle(p, false, 3, 10);
                   p.drawRect(11, 3, 2, 11);
               }), dir + "/back.png");
    ok = ok && Save(Glyph([](QPainter& p) {
                   p.drawRect(4, 3, 3, 11);
                   p.drawRect(9, 3, 3, 11);
               }), dir + "/pause.png");
    ok = ok && Save(Glyph([](QPainter& p) { p.drawRect(4, 4, 8, 8); }), dir + "/stop.png");
    ok = ok && Save(Glyph([](QPainter& p) { Triangle(p, true, 5, 12); }), dir + "/play.png");
    ok = ok && Save(Glyph([](QPainter& p) {
                   p.drawRect(3, 3, 2, 11);
                   Triangle(p, true, 6, 13);
               }), dir + "/forward.png");
    // The icon in the sizes of the hicolor theme that desktops look for.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        ok = ok && Save(Icon(size), iconDir + QStringLiteral("/trackmill-%1.png").arg(size));
    return ok ? 0 : 1;
}
