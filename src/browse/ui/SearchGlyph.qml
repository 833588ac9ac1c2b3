import QtQuick

// The search screen's icons on a 24-unit square: "folder" (a live category), "collection" (a
// film or series category) and "close" (the field's clear button).
Canvas {
    id: icon
    property string name: "folder"
    property color color: "black"
    readonly property real unit: width / 24

    implicitWidth: 24
    implicitHeight: 24

    onColorChanged: requestPaint()
    onNameChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        ctx.scale(icon.unit, icon.unit);
        ctx.strokeStyle = icon.color;
        ctx.lineWidth = 1.8;
        ctx.lineCap = "round";
        ctx.lineJoin = "round";
        ctx.beginPath();
        if (icon.name === "folder") {
            ctx.moveTo(3, 6); ctx.lineTo(9, 6); ctx.lineTo(11, 8); ctx.lineTo(21, 8);
            ctx.lineTo(21, 19); ctx.lineTo(3, 19); ctx.closePath();
        } else if (icon.name === "collection") {
            ctx.rect(6, 7, 15, 12);
            ctx.moveTo(3, 16); ctx.lineTo(3, 4); ctx.lineTo(18, 4);
            ctx.moveTo(12, 10); ctx.lineTo(16, 13); ctx.lineTo(12, 16); ctx.closePath();
        } else if (icon.name === "close") {
            ctx.moveTo(6, 6); ctx.lineTo(18, 18);
            ctx.moveTo(18, 6); ctx.lineTo(6, 18);
        }
        ctx.stroke();
    }
}
