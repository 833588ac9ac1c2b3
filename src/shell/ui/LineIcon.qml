import QtQuick

// The app's icons, drawn on a 24-unit square in one colour, each name once:
// - browsing tiles and lists: "star" (filled), "starOutline", "chevron" (pointing right),
//   "touch" (an outlined pointing finger), "tv", "history", "reorder", "lock", "lockOpen",
//   "info", "eyeOff", "film", "series", "back", "grid", "list", "equalizer", "folder" and
//   "vodFolder" (a live and a film or series category), "close";
// - the home frame and its forms: "live", "search", "cinema", "collection", "shield", "gear",
//   "reload", "bin", "plus", "checked" (its tick in markColor), "unchecked";
// - the sent e-mail's "mailRead"; the pad's "padlock" and "backspace"; the category order's
//   "handle", "unfold", "top" and "swap";
// - the player and the details actions: "play", "pause", "skip-previous", "skip-next",
//   "replay-10", "forward-10", "fast-forward", "volume-up", "volume-off", "tune",
//   "star-outline", "refresh", "fit-screen", "crop-free", "aspect-ratio", "fullscreen",
//   "fullscreen-exit", "error", "check", "doubleCheck" and "crossedCheck".
// The home frame and the search screen draw theirs with lineWidth 1.8.
Canvas {
    id: icon
    property string name: "star"
    property color color: "black"
    property real lineWidth: 2
    // The tick of "checked".
    property color markColor: "white"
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
    function star(ctx, radius) {
        for (let i = 0; i < 10; ++i) {
            const r = i % 2 === 0 ? radius : 4.2;
            const a = -Math.PI / 2 + i * Math.PI / 5;
            const x = 12 + r * Math.cos(a);
            const y = 12.8 + r * Math.sin(a);
            if (i === 0)
                ctx.moveTo(x, y);
            else
                ctx.lineTo(x, y);
        }
        ctx.closePath();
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
        ctx.lineWidth = icon.lineWidth;
        ctx.lineCap = "round";
        ctx.lineJoin = "round";
        ctx.beginPath();
        switch (icon.name) {
        case "star":
            star(ctx, 10);
            ctx.fill();
            break;
        case "starOutline":
            star(ctx, 9.5);
            ctx.stroke();
            break;
        case "star-outline":
            star(ctx, 10);
            ctx.stroke();
            break;
        case "chevron":
            ctx.moveTo(9, 6);
            ctx.lineTo(15, 12);
            ctx.lineTo(9, 18);
            ctx.stroke();
            break;
        case "touch":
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
            break;
        case "tv":
            ctx.rect(3, 6, 18, 12);
            ctx.moveTo(8, 21);
            ctx.lineTo(16, 21);
            ctx.moveTo(9, 2);
            ctx.lineTo(12, 5);
            ctx.lineTo(15, 2);
            ctx.stroke();
            break;
        case "history":
            ctx.arc(12, 12, 8.5, -Math.PI * 0.9, Math.PI * 0.75, false);
            ctx.moveTo(3.5, 5);
            ctx.lineTo(3.5, 9.5);
            ctx.lineTo(8, 9.5);
            ctx.moveTo(12, 7.5);
            ctx.lineTo(12, 12);
            ctx.lineTo(15, 14);
            ctx.stroke();
            break;
        case "reorder":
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
            break;
        case "lock":
        case "lockOpen":
            ctx.rect(5, 11, 14, 10);
            ctx.moveTo(8, 11);
            ctx.lineTo(8, 7.5);
            ctx.arc(12, 7.5, 4, Math.PI, 2 * Math.PI, false);
            ctx.lineTo(16, icon.name === "lock" ? 11 : 8);
            ctx.moveTo(12, 15);
            ctx.lineTo(12, 17);
            ctx.stroke();
            break;
        case "info":
            ctx.arc(12, 12, 9, 0, 2 * Math.PI, false);
            ctx.moveTo(12, 11);
            ctx.lineTo(12, 17);
            ctx.moveTo(12, 7.5);
            ctx.lineTo(12, 7.6);
            ctx.stroke();
            break;
        case "eyeOff":
            ctx.moveTo(2.5, 12);
            ctx.quadraticCurveTo(12, 3, 21.5, 12);
            ctx.quadraticCurveTo(12, 21, 2.5, 12);
            ctx.moveTo(15, 12);
            ctx.arc(12, 12, 3, 0, 2 * Math.PI, false);
            ctx.moveTo(4, 4);
            ctx.lineTo(20, 20);
            ctx.stroke();
            break;
        case "film":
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
            break;
        case "series":
            ctx.rect(7, 8, 14, 11);
            ctx.moveTo(3, 16);
            ctx.lineTo(3, 4);
            ctx.lineTo(17, 4);
            ctx.moveTo(12, 11);
            ctx.lineTo(16.5, 13.5);
            ctx.lineTo(12, 16);
            ctx.closePath();
            ctx.stroke();
            break;
        case "back":
            ctx.moveTo(20, 12);
            ctx.lineTo(4, 12);
            ctx.moveTo(10, 6);
            ctx.lineTo(4, 12);
            ctx.lineTo(10, 18);
            ctx.stroke();
            break;
        case "mailRead":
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
            break;
        case "grid":
            ctx.rect(4, 4, 6.5, 6.5);
            ctx.rect(13.5, 4, 6.5, 6.5);
            ctx.rect(4, 13.5, 6.5, 6.5);
            ctx.rect(13.5, 13.5, 6.5, 6.5);
            ctx.stroke();
            break;
        case "list":
            for (let y = 6; y <= 18; y += 6) {
                ctx.moveTo(4, y);
                ctx.lineTo(5, y);
                ctx.moveTo(9, y);
                ctx.lineTo(20, y);
            }
            ctx.stroke();
            break;
        case "equalizer":
            for (const b of [[4, 10, 20], [9, 4, 20], [14, 13, 20], [19, 7, 20]]) {
                ctx.moveTo(b[0], b[1]);
                ctx.lineTo(b[0], b[2]);
            }
            ctx.lineWidth = 2.6;
            ctx.stroke();
            break;
        case "folder":
            ctx.moveTo(3, 6); ctx.lineTo(9, 6); ctx.lineTo(11, 8); ctx.lineTo(21, 8);
            ctx.lineTo(21, 19); ctx.lineTo(3, 19); ctx.closePath();
            ctx.stroke();
            break;
        case "vodFolder":
            ctx.rect(6, 7, 15, 12);
            ctx.moveTo(3, 16); ctx.lineTo(3, 4); ctx.lineTo(18, 4);
            ctx.moveTo(12, 10); ctx.lineTo(16, 13); ctx.lineTo(12, 16); ctx.closePath();
            ctx.stroke();
            break;
        case "close":
            ctx.moveTo(6, 6); ctx.lineTo(18, 18);
            ctx.moveTo(18, 6); ctx.lineTo(6, 18);
            ctx.stroke();
            break;
        case "live":
            ctx.rect(3, 7, 18, 12);
            ctx.moveTo(8, 3); ctx.lineTo(12, 7); ctx.lineTo(16, 3);
            ctx.stroke();
            break;
        case "search":
            ctx.arc(10.5, 10.5, 6, 0, 2 * Math.PI);
            ctx.moveTo(15, 15); ctx.lineTo(20.5, 20.5);
            ctx.stroke();
            break;
        case "cinema":
            ctx.rect(3, 5, 18, 14);
            ctx.moveTo(7, 5); ctx.lineTo(7, 19);
            ctx.moveTo(17, 5); ctx.lineTo(17, 19);
            ctx.moveTo(3, 12); ctx.lineTo(21, 12);
            ctx.stroke();
            break;
        case "collection":
            ctx.rect(6, 8, 15, 12);
            ctx.moveTo(3, 17); ctx.lineTo(3, 5); ctx.lineTo(18, 5);
            ctx.moveTo(12, 11); ctx.lineTo(16, 14); ctx.lineTo(12, 17); ctx.closePath();
            ctx.stroke();
            break;
        case "shield":
            ctx.moveTo(12, 3); ctx.lineTo(20, 6); ctx.lineTo(20, 11);
            ctx.quadraticCurveTo(20, 18, 12, 21);
            ctx.quadraticCurveTo(4, 18, 4, 11);
            ctx.lineTo(4, 6); ctx.closePath();
            ctx.stroke();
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
            ctx.stroke();
            break;
        case "reload":
            ctx.arc(12, 12, 7, -Math.PI * 0.35, Math.PI * 1.45);
            ctx.moveTo(19.5, 3.5); ctx.lineTo(19.2, 7.8); ctx.lineTo(15, 7.5);
            ctx.stroke();
            break;
        case "bin":
            ctx.moveTo(4, 7); ctx.lineTo(20, 7);
            ctx.moveTo(9, 7); ctx.lineTo(9, 4); ctx.lineTo(15, 4); ctx.lineTo(15, 7);
            ctx.moveTo(6, 7); ctx.lineTo(7, 20); ctx.lineTo(17, 20); ctx.lineTo(18, 7);
            ctx.moveTo(10, 11); ctx.lineTo(10, 16);
            ctx.moveTo(14, 11); ctx.lineTo(14, 16);
            ctx.stroke();
            break;
        case "plus":
            ctx.moveTo(12, 5); ctx.lineTo(12, 19);
            ctx.moveTo(5, 12); ctx.lineTo(19, 12);
            ctx.stroke();
            break;
        case "checked":
            ctx.rect(4, 4, 16, 16);
            ctx.fill();
            ctx.beginPath();
            ctx.strokeStyle = icon.markColor;
            ctx.lineWidth = 2.2;
            ctx.moveTo(7.5, 12); ctx.lineTo(10.5, 15); ctx.lineTo(16.5, 9);
            ctx.stroke();
            break;
        case "unchecked":
            ctx.rect(4, 4, 16, 16);
            ctx.stroke();
            break;
        case "padlock":
            // Shackle, body and keyhole.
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
            break;
        case "backspace":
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
            break;
        case "handle":
            ctx.moveTo(5, 9); ctx.lineTo(19, 9);
            ctx.moveTo(5, 15); ctx.lineTo(19, 15);
            ctx.stroke();
            break;
        case "unfold":
            ctx.moveTo(8, 9); ctx.lineTo(12, 5); ctx.lineTo(16, 9);
            ctx.moveTo(8, 15); ctx.lineTo(12, 19); ctx.lineTo(16, 15);
            ctx.stroke();
            break;
        case "top":
            ctx.moveTo(5, 4); ctx.lineTo(19, 4);
            ctx.moveTo(12, 20); ctx.lineTo(12, 9);
            ctx.moveTo(8, 13); ctx.lineTo(12, 9); ctx.lineTo(16, 13);
            ctx.stroke();
            break;
        case "swap":
            ctx.moveTo(8, 19); ctx.lineTo(8, 5);
            ctx.moveTo(4, 9); ctx.lineTo(8, 5); ctx.lineTo(12, 9);
            ctx.moveTo(16, 5); ctx.lineTo(16, 19);
            ctx.moveTo(12, 15); ctx.lineTo(16, 19); ctx.lineTo(20, 15);
            ctx.stroke();
            break;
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
        case "error":
            ctx.beginPath(); ctx.arc(12, 12, 9, 0, Math.PI * 2, false); ctx.stroke();
            line(ctx, [12, 7, 12, 13]);
            ctx.fillRect(11, 15.5, 2, 2);
            break;
        case "check":
            line(ctx, [5, 12, 10, 17, 19, 7]);
            break;
        case "doubleCheck":
            ctx.moveTo(1.5, 12.5); ctx.lineTo(6, 17); ctx.lineTo(15, 7.5);
            ctx.moveTo(11, 16); ctx.lineTo(12, 17); ctx.lineTo(22, 7.5);
            ctx.stroke();
            break;
        case "crossedCheck":
            ctx.moveTo(4, 12.5); ctx.lineTo(9, 17.5); ctx.lineTo(20, 6.5);
            ctx.moveTo(3, 3); ctx.lineTo(21, 21);
            ctx.stroke();
            break;
        }
    }
}
