// Shows the robot's ceiling camera: one 320 x 240 frame of YUYV bytes a second.
var SNAPSHOT_WIDTH = 320, SNAPSHOT_HEIGHT = 240, SNAPSHOT_BYTES = 153600;

function clampByte(v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

function drawSnapshot(canvas, bytes) {
    var context = canvas.getContext('2d');
    var image = context.createImageData(SNAPSHOT_WIDTH, SNAPSHOT_HEIGHT);
    var out = image.data;
    for (var i = 0, o = 0; i < SNAPSHOT_BYTES; i += 4) {
        var u = bytes[i + 1] - 128, v = bytes[i + 3] - 128;
        for (var k = 0; k < 2; ++k) {
            var y = bytes[i + 2 * k];
            out[o++] = clampByte(y + 1.402 * v);
            out[o++] = clampByte(y - 0.344 * u - 0.714 * v);
            out[o++] = clampByte(y + 1.772 * u);
            out[o++] = 255;
        }
    }
    context.putImageData(image, 0, 0);
}

function fetchSnapshot(canvas) {
    var request = new XMLHttpRequest();
    request.open('GET', '/images/snapshot.yuv?' + Date.now());
    request.responseType = 'arraybuffer';
    request.onloadend = function () {
        // A short answer means the camera gave no frame: the last picture stays.
        if (request.status === 200 && request.response && request.response.byteLength === SNAPSHOT_BYTES)
            drawSnapshot(canvas, new Uint8Array(request.response));
        setTimeout(function () { fetchSnapshot(canvas); }, 1000);
    };
    request.send();
}

$(function () {
    var canvas = document.getElementById('snapshot');
    if (canvas)
        fetchSnapshot(canvas);
});
