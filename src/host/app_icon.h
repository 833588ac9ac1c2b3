#pragma once
// The program's icon: the product mark on its accent square, as an image for the window, and as
// the SVG, PNG and ICO files a desktop or the Windows resources take.

#include <QByteArray>
#include <QImage>

namespace telvora::host {

QImage appIconImage(int size);
QByteArray appIconSvg();
QByteArray appIconPng(int size);
// One PNG-compressed image in an ICO container.
QByteArray appIconIco(int size);

} // namespace telvora::host
