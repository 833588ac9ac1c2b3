import QtQuick

// Small icons of the browsing tiles, drawn on a 24-unit square: "star" (filled), "chevron"
// (pointing right), "touch" (an outlined pointing finger), and the live lists' "tv",
// "starOutline", "history" and "reorder" (the category order button), and the films, series and
// controlled content screens' "lock", "lockOpen", "info", "eyeOff", "film", "series" and "back",
// and the sent e-mail's "mailRead" (an opened envelope with a check mark).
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
        } else if (icon.name === "tv") {
            ctx.rect(3, 6, 18, 12);
            ctx.moveTo(8, 21);
            ctx.lineTo(16, 21);
            ctx.moveTo(9, 2);
            ctx.lineTo(12, 5);
            ctx.lineTo(15, 2);
            ctx.stroke();
        } else if (icon.name === "starOutline") {
            for (let j = 0; j < 10; ++j) {
                const radius = j % 2 === 0 ? 9.5 : 4.2;
                const angle = -Math.PI / 2 + j * Math.PI / 5;
                if (j === 0)
                    ctx.moveTo(12 + radius * Math.cos(angle), 12.8 + radius * Math.sin(angle));
                else
                    ctx.lineTo(12 + radius * Math.cos(angle), 12.8 + radius * Math.sin(angle));
            }
            ctx.closePath();
            ctx.stroke();
        } else if (icon.name === "history") {
            ctx.arc(12, 12, 8.5, -Math.PI * 0.9, Math.PI * 0.75, false);
            ctx.moveTo(3.5, 5);
            ctx.lineTo(3.5, 9.5);
            ctx.lineTo(8, 9.5);
            ctx.moveTo(12, 7.5);
            ctx.lineTo(12, 12);
            ctx.lineTo(15, 14);
            ctx.stroke();
        } else if (icon.name === "reorder") {
            ctx.moveTo(4, 7);
            ctx.lineTo(14, 7);
            ctx.moveTo(4, 12);
            ctx.lineTo(14, 12);
            ctx.moveTo(4, 17);
            ctx.lineTo(10, 17);
            ctx.moveTo(18, 5);
            ctx.lineTo(18, 19);
            ctx.moveTo(15.5, 16.5);
            ctx.lineTo(18, 19);
            ctx.lineTo(20.5, 16.5);
            ctx.stroke();
        } else if (icon.name === "lock" || icon.name === "lockOpen") {
            ctx.rect(5, 11, 14, 10);
            ctx.moveTo(8, 11);
            ctx.lineTo(8, 7.5);
            ctx.arc(12, 7.5, 4, Math.PI, 2 * Math.PI, false);
            ctx.lineTo(16, icon.name === "lock" ? 11 : 8);
            ctx.moveTo(12, 15);
            ctx.lineTo(12, 17);
            ctx.stroke();
        } else if (icon.name === "info") {
            ctx.arc(12, 12, 9, 0, 2 * Math.PI, false);
            ctx.moveTo(12, 11);
            ctx.lineTo(12, 17);
            ctx.moveTo(12, 7.5);
            ctx.lineTo(12, 7.6);
            ctx.stroke();
        } else if (icon.name === "eyeOff") {
            ctx.moveTo(2.5, 12);
            ctx.quadraticCurveTo(12, 3, 21.5, 12);
            ctx.quadraticCurveTo(12, 21, 2.5, 12);
            ctx.moveTo(15, 12);
            ctx.arc(12, 12, 3, 0, 2 * Math.PI, false);
            ctx.moveTo(4, 4);
            ctx.lineTo(20, 20);
            ctx.stroke();
        } else if (icon.name === "film") {
            ctx.rect(3, 5, 18, 14);
            ctx.moveTo(7, 5);
            ctx.lineTo(7, 19);
            ctx.moveTo(17, 5);
            ctx.lineTo(17, 19);
            ctx.moveTo(3, 10);
            ctx.lineTo(7, 10);
            ctx.moveTo(3, 14);
            ctx.lineTo(7, 14);
            ctx.moveTo(17, 10);
            ctx.lineTo(21, 10);
            ctx.moveTo(17, 14);
            ctx.lineTo(21, 14);
            ctx.stroke();
        } else if (icon.name === "series") {
            ctx.rect(7, 8, 14, 11);
            ctx.moveTo(3, 16);
            ctx.lineTo(3, 4);
            ctx.lineTo(17, 4);
            ctx.moveTo(12, 11);
            ctx.lineTo(16.5, 13.5);
            ctx.lineTo(12, 16);
            ctx.closePath();
            ctx.stroke();
        } else if (icon.name === "back") {
            ctx.moveTo(20, 12);
            ctx.lineTo(4, 12);
            ctx.moveTo(10, 6);
            ctx.lineTo(4, 12);
            ctx.lineTo(10, 18);
            ctx.stroke();
        } else if (icon.name === "mailRead") {
            // An opened envelope, its flap up, with a check mark over the opening.
            ctx.moveTo(3, 11);
            ctx.lineTo(3, 21);
            ctx.lineTo(21, 21);
            ctx.lineTo(21, 11);
            ctx.lineTo(12, 4);
            ctx.closePath();
            ctx.moveTo(3, 11);
            ctx.lineTo(12, 16.5);
            ctx.lineTo(21, 11);
            ctx.moveTo(9, 10);
            ctx.lineTo(11, 12);
            ctx.lineTo(15, 8);
            ctx.stroke();
        }
    }
}
