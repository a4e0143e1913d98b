// Draws every picture of the embedded resource set (static/) and its logo.ico. The output is
// committed; rerun this only to change the artwork (see tools/README.md).
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QColor kBrand(0x14, 0x5A, 0x6E);
const QColor kBrandLight(0x2A, 0x9D, 0x9A);
const QColor kSlate(0x3C, 0x4A, 0x55);
const QColor kSkinLight(0xEE, 0xCB, 0xA8);
const QColor kSkinDark(0xC6, 0x93, 0x6C);
const QColor kSkinLine(0x8A, 0x5C, 0x3E);
// 96 dots per inch divided by 0.0254 metres per inch is 3779.5, rounded up.
constexpr int kDotsPerMeter = 3780;  // 96 DPI

using Painting = std::function<void(QPainter&)>;

// Paints in design units; by default a 512-unit square scaled to the picture's width.
QImage Draw(int width, int height, const Painting& paint, double scale = 0,
            QColor background = Qt::transparent) {
    // Zero asks for the default: a 424-pixel logo gets 424 / 512 = 0.83, a 16-pixel icon 0.03125,
    // so one painting serves every size. Callers that pass 1.0 paint directly in pixels.
    if (scale <= 0) scale = width / 512.0;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(background);
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    paint(p);
    return image;
}

// Reports a failure and returns false without ending the program, so main can go on to the other
// pictures.
bool Save(const QImage& image, const QString& folder, const QString& name) {
    const QString path = folder + "/" + name;
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

void PaintLogo(QPainter& p) {
    QLinearGradient tile(0, 0, 512, 512);
    tile.setColorAt(0, kBrandLight);
    tile.setColorAt(1, kBrand);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(16, 16, 480, 480), 96, 96);

    // The monogram: a "V" whose right arm is a lighter tone, so the two strokes read apart.
    QPainterPath v;
    v.moveTo(128, 132);
    v.lineTo(256, 392);
    v.lineTo(384, 132);
    QPen stroke(Qt::white, 70, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setBrush(Qt::NoBrush);
    p.setPen(stroke);
    p.drawPath(v);
    p.save();
    // The V's point is at x = 256, so this clip leaves just the right arm, and drawing the same
    // path again recolours that arm exactly over the white one.
    p.setClipRect(QRectF(256, 0, 256, 512));
    stroke.setColor(QColor(0xBF, 0xEE, 0xEA));
    p.setPen(stroke);
    p.drawPath(v);
    p.restore();
    // A small bar above the fork.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Centred on x = 256, the edge of the clip used above, so it has to come after restore() or
    // its left half would be cut away.
    p.drawEllipse(QPointF(256, 150), 26, 26);
}

void PaintCamera(QPainter& p) {
    QLinearGradient body(0, 150, 0, 430);
    body.setColorAt(0, kSlate.lighter(130));
    body.setColorAt(1, kSlate);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    // The hump goes down first: it reaches to y = 176 and the body, starting at y = 140, covers
    // its lower edge. The later shapes likewise build up from back to front.
    p.drawRoundedRect(QRectF(176, 96, 160, 80), 24, 24);
    p.drawRoundedRect(QRectF(40, 140, 432, 300), 56, 56);
    p.setBrush(QColor(0xEC, 0xEF, 0xF1));
    p.drawEllipse(QPointF(256, 292), 118, 118);
    // The gradient's centre lies up and to the left of the glass's centre (256, 292), on the same
    // side as the highlight, which makes the lens look lit from there.
    QRadialGradient lens(QPointF(236, 270), 110);
    lens.setColorAt(0, kBrandLight);
    lens.setColorAt(1, kBrand.darker(140));
    p.setBrush(lens);
    p.drawEllipse(QPointF(256, 292), 92, 92);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(QPointF(222, 258), 24, 24);
    p.setBrush(QColor(0xFF, 0xD5, 0x4F));
    p.drawRoundedRect(QRectF(384, 180, 52, 30), 8, 8);
}

void PaintGear(QPainter& p) {
    const QPointF c(256, 256);
    const int teeth = 8;
    QPainterPath gear;
    for (int i = 0; i < teeth * 4; ++i) {
        // Each tooth: two points on the outer radius, two on the root radius.
        const double angle = (i / 4 + (i % 4) * 0.25 - 0.375) * 2 * M_PI / teeth;
        // With 8 teeth, successive points are 11.25 degrees apart. For i = 0 to 3 the angles are
        // -16.875, -5.625, 5.625 and 16.875 degrees with radii 176, 224, 224 and 176: one tooth
        // centred on 0 degrees. At i = 4 the integer division moves on to the next tooth, centred
        // on 45.
        const double r = (i % 4 == 1 || i % 4 == 2) ? 224 : 176;
        const QPointF pt(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
        if (i == 0) {
            gear.moveTo(pt);
        } else {
            gear.lineTo(pt);
        }
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 72, 72);
    QLinearGradient g(0, 32, 0, 480);
    g.setColorAt(0, QColor(0x78, 0x90, 0x9C));
    g.setColorAt(1, QColor(0x45, 0x5A, 0x64));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Subtracting the hole leaves the middle unpainted, so the transparent background shows
    // through it.
    p.drawPath(gear.subtracted(hole));
}

// Ridges of a fingertip: arcs around a core, each broken once, clipped to the tip's outline.
void PaintRidges(QPainter& p, const QRectF& tip, const QColor& colour, double width) {
    QPainterPath outline;
    // A corner radius of half the width turns the rectangle into an upright capsule with
    // semicircular ends.
    outline.addRoundedRect(tip, tip.width() / 2, tip.width() / 2);
    p.save();
    p.setClipPath(outline);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QPointF core(tip.center().x(), tip.top() + tip.height() * 0.55);
    // The distance between ridges follows the pen: at width 16 the rings are 30.4 units apart
    // vertically, which leaves 14.4 clear, and 24.3 apart horizontally, which leaves about 8.
    const double step = width * 1.9;
    // The rings grow past the outline on purpose and the clip trims them, so that the ends of the
    // tip, farthest from the core, are filled too. A height of 432 with a step of 30.4 gives 14
    // rings.
    for (int i = 1; i * step < tip.height(); ++i) {
        const double rx = i * step * 0.8;
        const double ry = i * step;
        const QRectF ring(core.x() - rx, core.y() - ry, 2 * rx, 2 * ry);
        const int gap = (i * 67) % 360;  // in degrees, spread so the breaks do not line up
        // drawArc counts in sixteenths of a degree. The arc starts 24 degrees after the gap's
        // centre and runs for 312, leaving a break of 48. For i = 1 the centre is 67, so the ridge
        // is open from 43 to 91 degrees.
        p.drawArc(ring, (gap + 24) * 16, (360 - 48) * 16);
    }
    p.restore();
}

void PaintFingerprint(QPainter& p) { PaintRidges(p, QRectF(96, 40, 320, 432), kBrand, 16); }

void PaintFingerprintBackground(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0xF1, 0xF2));
    p.drawRoundedRect(QRectF(0, 0, 512, 512), 48, 48);
    // The same rectangle and pen width as in PaintFingerprint, so the faint ridges coincide with
    // the solid ones if the two pictures are laid over each other. Change both together.
    PaintRidges(p, QRectF(96, 40, 320, 432),
                QColor(kBrand.red(), kBrand.green(), kBrand.blue(), 70), 16);
}

// Drawn in the 264 x 324 pixel space of a scanner frame.
void PaintFingerprintPlaceholder(QPainter& p) {
    PaintRidges(p, QRectF(52, 36, 160, 252), QColor(0xCF, 0xD4, 0xD8), 7);
    QPen dash(QColor(0xB0, 0xB8, 0xBE), 2, Qt::DashLine);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8, 8, 248, 308), 16, 16);
}

// Both members are positions in the painter's units. PaintHand's scale does not move them; it
// applies to the offsets from the palm and to the thicknesses. The order of the tips matters,
// since index 0 is drawn as the thumb and the others pick their width by index.
struct Hand {
    QPointF palm;     // centre of the palm
    QPointF tips[5];  // thumb, index, middle, ring, little
};

// One open hand, palm towards the viewer, filled as a single skin-coloured outline.
void PaintHand(QPainter& p, const Hand& hand, double scale, double wrist_bottom) {
    const QPointF c = hand.palm;
    const double widths[5] = {34, 29, 30, 28, 24};
    // The palm: widest across the knuckles, narrowing into the wrist.
    auto at = [&](double x, double y) { return c + QPointF(x * scale, y * scale); };
    // The wrist runs on below the given line so that its closing edge stays out of sight: for the
    // pair, 327 + 40 = 367 is below the 327-pixel picture; for the single hand, 472 + 40 = 512 is
    // the picture's lower edge.
    const double bottom = wrist_bottom + 40;
    QPainterPath shape;
    shape.moveTo(at(-62, -38));
    shape.cubicTo(at(-22, -62), at(22, -62), at(62, -38));
    shape.cubicTo(at(76, 10), at(66, 70), at(46, 104));
    shape.lineTo(QPointF(c.x() + 46 * scale, bottom));
    shape.lineTo(QPointF(c.x() - 46 * scale, bottom));
    shape.lineTo(at(-46, 104));
    shape.cubicTo(at(-66, 70), at(-76, 10), at(-62, -38));
    shape.closeSubpath();
    // Multiplying horizontal offsets by this mirrors the thumb's base and the palm lines, so one
    // routine draws either hand.
    const double side = hand.tips[0].x() < c.x() ? -1 : 1;  // the thumb's side
    for (int i = 0; i < 5; ++i) {
        const QPointF tip = hand.tips[i];
        QPointF dir = tip - c;
        // Makes the direction one unit long; a tip must therefore not coincide with the palm's
        // centre, where the length would be zero.
        dir /= std::hypot(dir.x(), dir.y());
        QPainterPath line;
        if (i == 0) {
            // The thumb grows from the lower side of the palm and bends up towards its tip.
            const QPointF base = c + QPointF(side * 36 * scale, 50 * scale);
            const QPointF joint = (base + tip) / 2 + QPointF(0, 14 * scale);
            line.moveTo(base);
            line.quadTo(joint, tip);
        } else {
            // Starts 40 scaled units from the centre, well inside the palm, so the finger and the
            // palm overlap and can be merged without a notch.
            line.moveTo(c + dir * 40 * scale);
            line.lineTo(tip);
        }
        // Turns the centre line into a filled outline of the finger's thickness. The round cap
        // extends half the width beyond the tip: 14.5 units for an index finger at scale 1.
        QPainterPathStroker stroker;
        stroker.setWidth(widths[i] * scale);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        // Merged, not just added, so the pen later follows the hand's outer edge and draws no
        // lines across the palm where a finger begins.
        shape = shape.united(stroker.createStroke(line));
    }
    QLinearGradient skin(c.x() - 80 * scale, c.y() - 150 * scale, c.x() + 80 * scale,
                         c.y() + 120 * scale);
    skin.setColorAt(0, kSkinLight);
    skin.setColorAt(1, kSkinDark);
    p.setPen(QPen(kSkinLine, 2 * scale));
    p.setBrush(skin);
    p.drawPath(shape.simplified());

    // Creases: the joints of each finger and three palm lines.
    p.setPen(QPen(QColor(kSkinLine.red(), kSkinLine.green(), kSkinLine.blue(), 110), 1.6 * scale,
                  Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Starts at 1 because the thumb is curved and its creases would not lie on the straight line
    // from palm to tip.
    for (int i = 1; i < 5; ++i) {
        QPointF dir = hand.tips[i] - c;
        const double len = std::hypot(dir.x(), dir.y());
        dir /= len;
        const QPointF across(-dir.y(), dir.x());
        for (double at : {0.62, 0.8}) {
            const QPointF m = c + dir * (len * at);
            // Half the crease's length: 0.32 to either side covers 64 percent of the finger's
            // width, so the crease stops short of the outline.
            const double half = widths[i] * scale * 0.32;
            p.drawLine(m - across * half, m + across * half);
        }
    }
    QPainterPath life;
    // The palm lines are offsets from the palm's centre, with x multiplied by side: positive
    // values lie towards the thumb, negative ones towards the little finger.
    life.moveTo(c + QPointF(side * 44 * scale, -4 * scale));
    life.quadTo(c + QPointF(side * 10 * scale, 30 * scale),
                c + QPointF(side * 18 * scale, 80 * scale));
    QPainterPath head;
    head.moveTo(c + QPointF(side * 46 * scale, -8 * scale));
    head.quadTo(c + QPointF(0, 6 * scale), c + QPointF(-side * 52 * scale, 14 * scale));
    QPainterPath heart;
    heart.moveTo(c + QPointF(-side * 56 * scale, -18 * scale));
    heart.quadTo(c + QPointF(-side * 10 * scale, -22 * scale),
                 c + QPointF(side * 20 * scale, -36 * scale));
    p.drawPath(life);
    p.drawPath(head);
    p.drawPath(heart);
}

// The fingertips sit under the finger buttons of the main window, whose bounds are fixed
// relative to the centred picture (about 81 px left and 21 px above it).
void PaintHands(QPainter& p) {
    // In pixels, as main draws this picture at scale 1.0. The two hands are not mirror images: the
    // thumb's tip is 136 left of the palm's centre here and 110 right of it in the other, so each
    // point is set separately.
    const Hand left{{164, 178}, {{28, 164}, {90, 32}, {134, 18}, {174, 18}, {208, 48}}};
    const Hand right{{318, 178}, {{428, 160}, {378, 46}, {348, 22}, {298, 32}, {264, 62}}};
    PaintHand(p, left, 1.0, 327);
    PaintHand(p, right, 1.0, 327);
}

void PaintOneHand(QPainter& p) {
    // The tips are already placed for the larger hand; the scale of 1.5 below enlarges the palm,
    // the finger widths and the creases to match them.
    const Hand hand{{256, 318}, {{66, 262}, {158, 76}, {246, 40}, {330, 58}, {404, 136}}};
    PaintHand(p, hand, 1.5, 472);
}

void PaintFolder(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD9, 0x9A, 0x1E));
    QPainterPath back;
    back.moveTo(48, 120);
    back.lineTo(200, 120);
    back.lineTo(236, 156);
    back.lineTo(440, 156);
    back.quadTo(464, 156, 464, 180);
    back.lineTo(464, 420);
    back.lineTo(48, 420);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(96, 180, 320, 150));
    p.setBrush(QColor(0xB0, 0xBE, 0xC5));
    // The lines are at y = 204, 234 and 264. The flap painted afterwards starts at y = 250, so it
    // hides the third line and the sheet's lower part, and the sheet seems to stand inside the
    // folder.
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(124, 204 + i * 30, 260, 10));
    QLinearGradient front(0, 240, 0, 440);
    front.setColorAt(0, QColor(0xFF, 0xCA, 0x4A));
    front.setColorAt(1, QColor(0xF0, 0xAA, 0x26));
    p.setBrush(front);
    QPainterPath flap;
    flap.moveTo(100, 250);
    flap.lineTo(496, 250);
    flap.lineTo(440, 420);
    flap.lineTo(48, 420);
    flap.closeSubpath();
    p.drawPath(flap);
}

void PaintUser(QPainter& p) {
    // One gradient spans both shapes, so the colour runs on from the head into the shoulders. The
    // head ends at y = 274 and the body begins at 292, which leaves a clear gap between them.
    QLinearGradient g(0, 60, 0, 470);
    g.setColorAt(0, kBrandLight);
    g.setColorAt(1, kBrand);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(256, 170), 104, 104);
    QPainterPath body;
    body.moveTo(72, 468);
    body.cubicTo(72, 330, 160, 292, 256, 292);
    body.cubicTo(352, 292, 440, 330, 440, 468);
    body.closeSubpath();
    p.drawPath(body);
}

void PaintCheck(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2E, 0x9E, 0x48));
    // Coordinates are pixels of the 12 x 12 picture. A radius of 5.6 around its centre leaves 0.4
    // pixel on each side for the smoothed edge.
    p.drawEllipse(QPointF(6, 6), 5.6, 5.6);
    QPainterPath tick;
    tick.moveTo(3.1, 6.2);
    tick.lineTo(5.2, 8.3);
    tick.lineTo(9.0, 3.9);
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void PaintNoCheck(QPainter& p) {
    p.setPen(QPen(QColor(0x9E, 0xA7, 0xAD), 1.3));
    p.setBrush(QColor(255, 255, 255, 200));
    // Half the pen's width lies outside the radius, so the ring reaches 4.9 + 0.65 = 5.55, almost
    // the size of the disc in PaintCheck, and the mark does not seem to jump when one replaces the
    // other.
    p.drawEllipse(QPointF(6, 6), 4.9, 4.9);
}

void PutLe16(QByteArray& out, quint16 v) {
    // After the conversion the bytes in memory are in little-endian order on any machine, so they
    // can be appended as they stand.
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 2);
}

void PutLe32(QByteArray& out, quint32 v) {
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 4);
}

// One icon entry as a 32-bit bitmap: the header with doubled height, the colour rows
// bottom-up, then the one-bit mask (set where fully transparent).
QByteArray BitmapEntry(const QImage& source) {
    // Guarantees four-byte QRgb pixels with colours not multiplied by alpha, which the row casts
    // below depend on.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // Mask rows are padded to whole 32-bit words: widths 16, 24 and 32 take 4 bytes, 48 takes 8.
    const int mask_stride = ((w + 31) / 32) * 4;
    QByteArray out;
    PutLe32(out, 40);
    PutLe32(out, static_cast<quint32>(w));
    // The height counts the colour rows and the mask rows together, as icon files require,
    // although the picture itself has h rows.
    PutLe32(out, static_cast<quint32>(2 * h));
    PutLe16(out, 1);
    PutLe16(out, 32);
    PutLe32(out, 0);
    // The size of both pixel blocks without the header: for 16 x 16 it is 1024 + 64 = 1088 bytes.
    PutLe32(out, static_cast<quint32>(w * h * 4 + mask_stride * h));
    for (int i = 0; i < 4; ++i) PutLe32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Blue, green, red, alpha is the byte order of a 32-bit bitmap. Four bytes a pixel
            // also means that these rows need no padding.
            out.append(static_cast<char>(qBlue(row[x])));
            out.append(static_cast<char>(qGreen(row[x])));
            out.append(static_cast<char>(qRed(row[x])));
            out.append(static_cast<char>(qAlpha(row[x])));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray bits(mask_stride, '\0');
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
            if (qAlpha(row[x]) == 0)
                bits[x / 8] = static_cast<char>(bits[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(bits);
    }
    return out;
}

bool SaveIcon(const QString& folder) {
    std::vector<QByteArray> entries;
    std::vector<int> sizes = {16, 24, 32, 48, 256};
    for (int size : sizes) {
        const QImage image = Draw(size, size, PaintLogo);
        // The largest size is stored as a PNG file, which icons allow; as a plain bitmap its
        // colour rows alone would take 256 KB.
        if (size == 256) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            entries.push_back(png);
        } else {
            entries.push_back(BitmapEntry(image));
        }
    }
    QByteArray out;
    PutLe16(out, 0);
    PutLe16(out, 1);
    PutLe16(out, static_cast<quint16>(sizes.size()));
    // The pictures follow the 6-byte header and one 16-byte directory entry each, so with five
    // sizes the first begins at byte 86. Its 40 + 1088 bytes put the second at 1214.
    quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        // The field is a single byte and cannot hold 256; the format uses 0 for that size.
        const char side = static_cast<char>(sizes[i] == 256 ? 0 : sizes[i]);
        out.append(side);
        out.append(side);
        out.append('\0');
        out.append('\0');
        PutLe16(out, 1);
        PutLe16(out, 32);
        PutLe32(out, static_cast<quint32>(entries[i].size()));
        PutLe32(out, offset);
        offset += static_cast<quint32>(entries[i].size());
    }
    // Must keep the order of the directory, whose offsets were added up from these same lengths.
    for (const QByteArray& e : entries) out.append(e);
    QFile file(folder + "/logo.ico");
    // A short write counts as a failure too, so a truncated icon is not reported as written.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the count is checked because Qt takes argc by reference and removes the options
    // it recognises as its own.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <static folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    // The &= does not short-circuit: every picture is still attempted after a failure, each
    // failure prints its own message, and a single one is enough for exit code 1.
    ok &= Save(Draw(424, 424, PaintLogo), out, "logo.png");
    ok &= Save(Draw(512, 512, PaintCamera), out, "camera.png");
    ok &= Save(Draw(512, 512, PaintGear), out, "config.png");
    ok &= Save(Draw(512, 512, PaintFingerprint), out, "fingerprint.png");
    ok &= Save(Draw(512, 512, PaintFingerprintBackground), out, "fingerprint-bg.png");
    // Scale 1.0 because this painting is laid out in the picture's own pixels; the default would
    // shrink it to 264 / 512. The same holds for the hands and the two check marks.
    ok &= Save(Draw(264, 324, PaintFingerprintPlaceholder, 1.0, QColor(0xF3, 0xF5, 0xF6)), out,
               "fingerprint_non.png");
    ok &= Save(Draw(512, 512, PaintOneHand), out, "hand.png");
    ok &= Save(Draw(457, 327, PaintHands, 1.0, Qt::black), out, "hands.png");
    ok &= Save(Draw(512, 512, PaintFolder), out, "open-folder.png");
    ok &= Save(Draw(512, 512, PaintUser), out, "user.png");
    ok &= Save(Draw(12, 12, PaintCheck, 1.0), out, "check.png");
    ok &= Save(Draw(12, 12, PaintNoCheck, 1.0), out, "noncheck.png");
    ok &= SaveIcon(out);
    return ok ? 0 : 1;
}
