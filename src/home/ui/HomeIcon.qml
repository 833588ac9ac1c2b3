import QtQuick

// The outlined icons of the home frame, the playlist cards and the forms, drawn on a 24-unit
// square: "live", "search", "cinema", "collection", "shield", "gear" (the destinations),
// "refresh", "bin", "plus", "close", "checked", "unchecked", "chevron".
Canvas {
    id: icon
    property string name: "live"
    property color color: "black"
    // The tick of "checked".
    property color markColor: "white"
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
        ctx.lineWidth = 1.8;
        ctx.lineCap = "round";
        ctx.lineJoin = "round";
        ctx.beginPath();
        switch (icon.name) {
        case "live":
            ctx.rect(3, 7, 18, 12);
            ctx.moveTo(8, 3); ctx.lineTo(12, 7); ctx.lineTo(16, 3);
            break;
        case "search":
            ctx.arc(10.5, 10.5, 6, 0, 2 * Math.PI);
            ctx.moveTo(15, 15); ctx.lineTo(20.5, 20.5);
            break;
        case "cinema":
            ctx.rect(3, 5, 18, 14);
            ctx.moveTo(7, 5); ctx.lineTo(7, 19);
            ctx.moveTo(17, 5); ctx.lineTo(17, 19);
            ctx.moveTo(3, 12); ctx.lineTo(21, 12);
            break;
        case "collection":
            ctx.rect(6, 8, 15, 12);
            ctx.moveTo(3, 17); ctx.lineTo(3, 5); ctx.lineTo(18, 5);
            ctx.moveTo(12, 11); ctx.lineTo(16, 14); ctx.lineTo(12, 17); ctx.closePath();
            break;
        case "shield":
            ctx.moveTo(12, 3); ctx.lineTo(20, 6); ctx.lineTo(20, 11);
            ctx.quadraticCurveTo(20, 18, 12, 21);
            ctx.quadraticCurveTo(4, 18, 4, 11);
            ctx.lineTo(4, 6); ctx.closePath();
            break;
        case "gear":
            for (let i = 0; i < 8; ++i) {
                const a = i * Math.PI / 4;
                ctx.moveTo(12 + 6.5 * Math.cos(a), 12 + 6.5 * Math.sin(a));
                ctx.lineTo(12 + 9 * Math.cos(a), 12 + 9 * Math.sin(a));
            }
            ctx.moveTo(18.5, 12);
            ctx.arc(12, 12, 6.5, 0, 2 * Math.PI);
            ctx.moveTo(15, 12);
            ctx.arc(12, 12, 3, 0, 2 * Math.PI);
            break;
        case "refresh":
            ctx.arc(12, 12, 7, -Math.PI * 0.35, Math.PI * 1.45);
            ctx.moveTo(19.5, 3.5); ctx.lineTo(19.2, 7.8); ctx.lineTo(15, 7.5);
            break;
        case "bin":
            ctx.moveTo(4, 7); ctx.lineTo(20, 7);
            ctx.moveTo(9, 7); ctx.lineTo(9, 4); ctx.lineTo(15, 4); ctx.lineTo(15, 7);
            ctx.moveTo(6, 7); ctx.lineTo(7, 20); ctx.lineTo(17, 20); ctx.lineTo(18, 7);
            ctx.moveTo(10, 11); ctx.lineTo(10, 16);
            ctx.moveTo(14, 11); ctx.lineTo(14, 16);
            break;
        case "plus":
            ctx.moveTo(12, 5); ctx.lineTo(12, 19);
            ctx.moveTo(5, 12); ctx.lineTo(19, 12);
            break;
        case "close":
            ctx.moveTo(6, 6); ctx.lineTo(18, 18);
            ctx.moveTo(18, 6); ctx.lineTo(6, 18);
            break;
        case "checked":
            ctx.rect(4, 4, 16, 16);
            ctx.fill();
            ctx.beginPath();
            ctx.strokeStyle = icon.markColor;
            ctx.lineWidth = 2.2;
            ctx.moveTo(7.5, 12); ctx.lineTo(10.5, 15); ctx.lineTo(16.5, 9);
            break;
        case "unchecked":
            ctx.rect(4, 4, 16, 16);
            break;
        case "chevron":
            ctx.moveTo(9, 6); ctx.lineTo(15, 12); ctx.lineTo(9, 18);
            break;
        }
        ctx.stroke();
    }
}
