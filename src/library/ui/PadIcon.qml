import QtQuick
import Telvora.Library

// The pad's line icons, drawn on a square of any size: "lock" (outlined padlock), "close" and
// "backspace".
Canvas {
    id: icon
    property string name: "lock"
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
        ctx.fillStyle = icon.color;
        ctx.lineWidth = 2;
        ctx.lineCap = "round";
        ctx.lineJoin = "round";
        ctx.beginPath();
        if (icon.name === "lock") {
            // Shackle, body and keyhole, on the 24-unit design square.
            ctx.moveTo(7.5, 10.5);
            ctx.lineTo(7.5, 7.5);
            ctx.arc(12, 7.5, 4.5, Math.PI, 0, false);
            ctx.lineTo(16.5, 10.5);
            ctx.stroke();
            ctx.beginPath();
            ctx.roundedRect(4.5, 10.5, 15, 10.5, 2, 2);
            ctx.stroke();
            ctx.beginPath();
            ctx.arc(12, 15.75, 1.5, 0, 2 * Math.PI, false);
            ctx.fill();
        } else if (icon.name === "close") {
            ctx.moveTo(6, 6);
            ctx.lineTo(18, 18);
            ctx.moveTo(18, 6);
            ctx.lineTo(6, 18);
            ctx.stroke();
        } else if (icon.name === "backspace") {
            ctx.moveTo(8, 5);
            ctx.lineTo(21, 5);
            ctx.lineTo(21, 19);
            ctx.lineTo(8, 19);
            ctx.lineTo(2, 12);
            ctx.closePath();
            ctx.stroke();
            ctx.beginPath();
            ctx.moveTo(11, 9);
            ctx.lineTo(17, 15);
            ctx.moveTo(17, 9);
            ctx.lineTo(11, 15);
            ctx.stroke();
        }
    }
}
