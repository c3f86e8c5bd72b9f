// What the test pages share: a list of steps run one after the other on pages loaded into the
// frame, and the notes they write into #out for the test to read from the dumped page.
var results = [];
var frame = document.getElementById('frame');
var steps = [];

function note(text) {
    results.push(text);
}

function next() {
    var step = steps.shift();
    if (step === undefined) {
        document.getElementById('out').textContent = results.join('\n') + '\nDONE\n';
        return;
    }
    step();
}

// Loads a page into the frame and hands it over once its scripts have had time to run.
function open(url, then) {
    frame.onload = function () {
        frame.onload = null;
        setTimeout(function () { then(frame.contentWindow, frame.contentDocument); }, 1500);
    };
    frame.src = url;
}

function waitFor(label, test, then) {
    var left = 100;
    (function poll() {
        var value = test();
        if (value) {
            then(value);
        } else if (--left === 0) {
            note('TIMEOUT ' + label);
            next();
        } else {
            setTimeout(poll, 100);
        }
    })();
}
