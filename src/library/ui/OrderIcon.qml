import QtQuick
import Telvora.Library

// The category order icons on a 24-unit square: "handle" (a drag handle of two bars), "unfold"
// (two chevrons pointing apart), "top" (an arrow up to a bar) and "swap" (two opposite arrows).
Canvas {
    id: icon
    property string name: "handle"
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
        ctx.lineWidth = 2;
        ctx.lineCap = "round";
        ctx.lineJoin = "round";
        ctx.beginPath();
        if (icon.name === "handle") {
            ctx.moveTo(5, 9); ctx.lineTo(19, 9);
            ctx.moveTo(5, 15); ctx.lineTo(19, 15);
        } else if (icon.name === "unfold") {
            ctx.moveTo(8, 9); ctx.lineTo(12, 5); ctx.lineTo(16, 9);
            ctx.moveTo(8, 15); ctx.lineTo(12, 19); ctx.lineTo(16, 15);
        } else if (icon.name === "top") {
            ctx.moveTo(5, 4); ctx.lineTo(19, 4);
            ctx.moveTo(12, 20); ctx.lineTo(12, 9);
            ctx.moveTo(8, 13); ctx.lineTo(12, 9); ctx.lineTo(16, 13);
        } else if (icon.name === "swap") {
            ctx.moveTo(8, 19); ctx.lineTo(8, 5);
            ctx.moveTo(4, 9); ctx.lineTo(8, 5); ctx.lineTo(12, 9);
            ctx.moveTo(16, 5); ctx.lineTo(16, 19);
            ctx.moveTo(12, 15); ctx.lineTo(16, 19); ctx.lineTo(20, 15);
        }
        ctx.stroke();
    }
}
