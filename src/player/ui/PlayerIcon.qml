import QtQuick

// The player's icons, drawn on a 24-unit square in one colour.
Canvas {
    id: icon
    property string name: "play"
    property color color: "white"
    readonly property real unit: width / 24

    implicitWidth: 24
    implicitHeight: 24

    onColorChanged: requestPaint()
    onNameChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function tri(ctx, x1, y1, x2, y2, x3, y3) {
        ctx.beginPath();
        ctx.moveTo(x1, y1);
        ctx.lineTo(x2, y2);
        ctx.lineTo(x3, y3);
        ctx.closePath();
        ctx.fill();
    }
    function line(ctx, pts) {
        ctx.beginPath();
        ctx.moveTo(pts[0], pts[1]);
        for (let i = 2; i < pts.length; i += 2)
            ctx.lineTo(pts[i], pts[i + 1]);
        ctx.stroke();
    }
    function star(ctx, fill) {
        ctx.beginPath();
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
        if (fill)
            ctx.fill();
        else
            ctx.stroke();
    }
    function circleArrow(ctx, clockwise, label) {
        ctx.beginPath();
        if (clockwise)
            ctx.arc(12, 13, 8, -Math.PI * 0.5, Math.PI * 1.2, false);
        else
            ctx.arc(12, 13, 8, -Math.PI * 0.5, -Math.PI * 1.7, true);
        ctx.stroke();
        if (clockwise)
            tri(ctx, 12, 2, 12, 8, 16, 5);
        else
            tri(ctx, 12, 2, 12, 8, 8, 5);
        if (label) {
            ctx.font = "bold 7px sans-serif";
            ctx.textAlign = "center";
            ctx.fillText(label, 12, 16);
        }
    }

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        ctx.scale(icon.unit, icon.unit);
        ctx.strokeStyle = icon.color;
        ctx.fillStyle = icon.color;
        ctx.lineWidth = 2;
        ctx.lineCap = "round";
        ctx.lineJoin = "round";
        switch (icon.name) {
        case "play":
            tri(ctx, 7, 4, 7, 20, 20, 12);
            break;
        case "pause":
            ctx.fillRect(6, 4, 4, 16);
            ctx.fillRect(14, 4, 4, 16);
            break;
        case "skip-previous":
            ctx.fillRect(5, 5, 2.5, 14);
            tri(ctx, 19, 5, 19, 19, 8.5, 12);
            break;
        case "skip-next":
            ctx.fillRect(16.5, 5, 2.5, 14);
            tri(ctx, 5, 5, 5, 19, 15.5, 12);
            break;
        case "replay-10":
            circleArrow(ctx, false, "10");
            break;
        case "forward-10":
            circleArrow(ctx, true, "10");
            break;
        case "fast-forward":
            tri(ctx, 3, 6, 3, 18, 12, 12);
            tri(ctx, 12, 6, 12, 18, 21, 12);
            break;
        case "volume-up":
        case "volume-off":
            ctx.beginPath();
            ctx.moveTo(3, 9); ctx.lineTo(7, 9); ctx.lineTo(12, 4); ctx.lineTo(12, 20); ctx.lineTo(7, 15); ctx.lineTo(3, 15);
            ctx.closePath();
            ctx.fill();
            if (icon.name === "volume-up") {
                ctx.beginPath(); ctx.arc(12, 12, 4, -Math.PI / 3, Math.PI / 3, false); ctx.stroke();
                ctx.beginPath(); ctx.arc(12, 12, 8, -Math.PI / 3, Math.PI / 3, false); ctx.stroke();
            } else {
                line(ctx, [15, 9, 21, 15]);
                line(ctx, [21, 9, 15, 15]);
            }
            break;
        case "tune":
            line(ctx, [3, 6, 21, 6]); line(ctx, [3, 12, 21, 12]); line(ctx, [3, 18, 21, 18]);
            ctx.fillRect(13, 3.5, 3, 5); ctx.fillRect(6, 9.5, 3, 5); ctx.fillRect(15, 15.5, 3, 5);
            break;
        case "star":
            star(ctx, true);
            break;
        case "star-outline":
            star(ctx, false);
            break;
        case "refresh":
            circleArrow(ctx, true, "");
            break;
        case "fit-screen":
            line(ctx, [3, 8, 3, 4, 7, 4]); line(ctx, [17, 4, 21, 4, 21, 8]);
            line(ctx, [21, 16, 21, 20, 17, 20]); line(ctx, [7, 20, 3, 20, 3, 16]);
            ctx.strokeRect(7, 8, 10, 8);
            break;
        case "crop-free":
            line(ctx, [3, 8, 3, 3, 8, 3]); line(ctx, [16, 3, 21, 3, 21, 8]);
            line(ctx, [21, 16, 21, 21, 16, 21]); line(ctx, [8, 21, 3, 21, 3, 16]);
            break;
        case "aspect-ratio":
            ctx.strokeRect(2, 5, 20, 14);
            line(ctx, [6, 12, 6, 9, 9, 9]); line(ctx, [15, 15, 18, 15, 18, 12]);
            break;
        case "fullscreen":
            line(ctx, [4, 9, 4, 4, 9, 4]); line(ctx, [15, 4, 20, 4, 20, 9]);
            line(ctx, [20, 15, 20, 20, 15, 20]); line(ctx, [9, 20, 4, 20, 4, 15]);
            break;
        case "fullscreen-exit":
            line(ctx, [4, 9, 9, 9, 9, 4]); line(ctx, [15, 4, 15, 9, 20, 9]);
            line(ctx, [20, 15, 15, 15, 15, 20]); line(ctx, [9, 20, 9, 15, 4, 15]);
            break;
        case "back":
            line(ctx, [20, 12, 4, 12]); line(ctx, [10, 6, 4, 12, 10, 18]);
            break;
        case "error":
            ctx.beginPath(); ctx.arc(12, 12, 9, 0, Math.PI * 2, false); ctx.stroke();
            line(ctx, [12, 7, 12, 13]);
            ctx.fillRect(11, 15.5, 2, 2);
            break;
        case "check":
            line(ctx, [5, 12, 10, 17, 19, 7]);
            break;
        }
    }
}
