import QtQuick

// Icons of the live pages, drawn on a 24-unit square: "back" (an arrow pointing left), "grid",
// "list" and "equalizer" (the empty state's).
Canvas {
    id: icon
    property string name: "back"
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
        if (icon.name === "back") {
            ctx.moveTo(20, 12);
            ctx.lineTo(4, 12);
            ctx.moveTo(10, 6);
            ctx.lineTo(4, 12);
            ctx.lineTo(10, 18);
            ctx.stroke();
        } else if (icon.name === "grid") {
            ctx.rect(4, 4, 6.5, 6.5);
            ctx.rect(13.5, 4, 6.5, 6.5);
            ctx.rect(4, 13.5, 6.5, 6.5);
            ctx.rect(13.5, 13.5, 6.5, 6.5);
            ctx.stroke();
        } else if (icon.name === "list") {
            for (let y = 6; y <= 18; y += 6) {
                ctx.moveTo(4, y);
                ctx.lineTo(5, y);
                ctx.moveTo(9, y);
                ctx.lineTo(20, y);
            }
            ctx.stroke();
        } else if (icon.name === "equalizer") {
            const bars = [[4, 10, 20], [9, 4, 20], [14, 13, 20], [19, 7, 20]];
            for (const b of bars) {
                ctx.moveTo(b[0], b[1]);
                ctx.lineTo(b[0], b[2]);
            }
            ctx.lineWidth = 2.6;
            ctx.stroke();
        }
    }
}
