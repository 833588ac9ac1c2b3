import QtQuick

// Small icons of the browsing tiles, drawn on a 24-unit square: "star" (filled), "chevron"
// (pointing right) and "touch" (an outlined pointing finger).
Canvas {
    id: icon
    property string name: "star"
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
        if (icon.name === "star") {
            for (let i = 0; i < 10; ++i) {
                const r = i % 2 === 0 ? 10 : 4.2;
                const a = -Math.PI / 2 + i * Math.PI / 5;
                const x = 12 + r * Math.cos(a);
                const y = 12.8 + r * Math.sin(a);
                if (i === 0)
                    ctx.moveTo(x, y);
                else
                    ctx.lineTo(x, y);
            }
            ctx.closePath();
            ctx.fill();
        } else if (icon.name === "chevron") {
            ctx.moveTo(9, 6);
            ctx.lineTo(15, 12);
            ctx.lineTo(9, 18);
            ctx.stroke();
        } else if (icon.name === "touch") {
            ctx.moveTo(9, 13);
            ctx.lineTo(9, 5.5);
            ctx.arc(10.5, 5.5, 1.5, Math.PI, 0, false);
            ctx.lineTo(12, 11);
            ctx.lineTo(17, 12);
            ctx.quadraticCurveTo(19, 12.5, 18.5, 15);
            ctx.lineTo(17.5, 20);
            ctx.lineTo(10.5, 20);
            ctx.lineTo(6, 15);
            ctx.quadraticCurveTo(6.5, 13, 9, 14.5);
            ctx.stroke();
        }
    }
}
