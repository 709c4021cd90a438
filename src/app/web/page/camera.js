// The phone's camera for the game's camera view (window.mealCamera, handed to the game as
// Module.camera). While the view is open the rear camera plays into a video element that the
// game reads frames from. Where the browser gives no live camera (the page is not https or
// localhost, the player refused it, there is none) the view offers a button that opens the
// phone's own camera app through a file input; the picture taken there is the view's frame
// until the view closes. Pictures are scaled down here, so that the game never holds a
// phone's full-size photo.
'use strict';

window.mealCamera = (function () {
  const pickedLongSide = 1280;
  const picker = document.getElementById('camera-picker');
  const pickerReason = document.getElementById('camera-reason');
  const pickerButton = document.getElementById('camera-take');
  const fileInput = document.getElementById('camera-file');

  const reasons = {
    insecure: 'This page is not opened over https, so the browser keeps the live camera to itself.',
    refused: 'The camera is not allowed for this page.',
    missing: 'No camera was found.',
    failed: 'The camera could not be started.',
    unreadable: 'That picture could not be read. Try another one.',
  };

  let opened = false;
  let attempt = 0;       // each open counts; a late answer to an older one is dropped
  let refused = false;   // the player said no: not asked again while the page lives
  let stream = null;
  let video = null;
  let picked = null;     // canvas holding the picture taken with the phone's camera app
  let pickedCount = 0;
  let work = null;       // where frames are read back

  function liveCameraPossible() {
    return window.isSecureContext && !!navigator.mediaDevices && typeof navigator.mediaDevices.getUserMedia === 'function';
  }

  function showPicker(reason) {
    pickerReason.textContent = reasons[reason] || '';
    pickerButton.textContent = picked ? 'Take another photo' : 'Take a photo with the camera';
    picker.hidden = false;
  }

  function stopStream() {
    if (stream) stream.getTracks().forEach((track) => track.stop());
    stream = null;
    if (video) {
      video.srcObject = null;
      video.remove();
      video = null;
    }
  }

  function reasonOf(error) {
    const name = error && error.name;
    if (name === 'NotAllowedError' || name === 'SecurityError' || name === 'PermissionDeniedError') return 'refused';
    if (name === 'NotFoundError' || name === 'OverconstrainedError' || name === 'DevicesNotFoundError') return 'missing';
    return 'failed';
  }

  let wishes = null;     // the size and rate of the last open

  function open(width, height, framesPerSecond) {
    opened = true;
    wishes = [width, height, framesPerSecond];
    attempt += 1;
    const mine = attempt;
    stopStream();
    picked = null;
    if (!liveCameraPossible()) {
      showPicker('insecure');
      return;
    }
    if (refused) {
      showPicker('refused');
      return;
    }
    picker.hidden = true;
    // The sizes are wishes: a phone gives what its camera has nearest to them.
    navigator.mediaDevices.getUserMedia({
      audio: false,
      video: {
        facingMode: { ideal: 'environment' },
        width: { ideal: width },
        height: { ideal: height },
        frameRate: { ideal: framesPerSecond },
      },
    }).then((given) => {
      if (!opened || mine !== attempt) {
        given.getTracks().forEach((track) => track.stop());
        return;
      }
      stream = given;
      video = document.createElement('video');
      video.className = 'camera-feed';
      video.muted = true;
      video.playsInline = true;
      video.setAttribute('playsinline', '');
      video.srcObject = given;
      // Some phones update a video's frames only while it is in the document.
      document.body.appendChild(video);
      video.play().catch(() => {});
      // A camera that goes away (unplugged, taken by another app) leaves the picker.
      given.getVideoTracks().forEach((track) => track.addEventListener('ended', () => {
        if (stream !== given) return;
        stopStream();
        if (opened) showPicker('failed');
      }));
    }, (error) => {
      if (!opened || mine !== attempt) return;
      const reason = reasonOf(error);
      if (reason === 'refused') refused = true;
      console.warn(`the live camera is not available (${error && error.name}): ${error && error.message}`);
      showPicker(reason);
    });
  }

  function close() {
    opened = false;
    attempt += 1;
    stopStream();
    picked = null;
    picker.hidden = true;
  }

  function source() {
    if (picked) return picked;
    if (video && video.readyState >= 2 && video.videoWidth > 0 && video.videoHeight > 0) return video;
    return null;
  }

  // `still`: the same picture as at the last read of that number (a taken photo), or none
  // (the live camera, new every time).
  function frameSize() {
    const from = source();
    if (!from) return null;
    if (from === video) return { width: video.videoWidth, height: video.videoHeight, still: -1 };
    return { width: from.width, height: from.height, still: pickedCount };
  }

  function read(width, height) {
    const from = source();
    if (!from || width <= 0 || height <= 0) return null;
    if (!work) work = document.createElement('canvas');
    if (work.width !== width || work.height !== height) {
      work.width = width;
      work.height = height;
    }
    const context = work.getContext('2d', { willReadFrequently: true });
    context.drawImage(from, 0, 0, width, height);
    return context.getImageData(0, 0, width, height).data;
  }

  function fitted(width, height) {
    const longSide = Math.max(width, height);
    if (longSide <= pickedLongSide) return { width, height };
    const scale = pickedLongSide / longSide;
    return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
  }

  // An image element turns a photo upright too, where createImageBitmap cannot decode it.
  function decodedByImage(file) {
    const address = URL.createObjectURL(file);
    const image = new Image();
    image.src = address;
    return image.decode().then(() => image).finally(() => URL.revokeObjectURL(address));
  }

  // The phone's photo, turned upright as it was taken and scaled down.
  async function takePicked(file) {
    let picture;
    try {
      picture = await createImageBitmap(file, { imageOrientation: 'from-image' });
    } catch {
      picture = await decodedByImage(file);
    }
    try {
      const width = picture.naturalWidth || picture.width;
      const height = picture.naturalHeight || picture.height;
      const size = fitted(width, height);
      const canvas = document.createElement('canvas');
      canvas.width = size.width;
      canvas.height = size.height;
      const context = canvas.getContext('2d');
      context.imageSmoothingQuality = 'high';
      context.drawImage(picture, 0, 0, size.width, size.height);
      return canvas;
    } finally {
      if (picture.close) picture.close();
    }
  }

  // A hidden page lets the camera go (its light off); seen again, the view gets it back.
  document.addEventListener('visibilitychange', () => {
    if (!opened || picked || !liveCameraPossible() || refused) return;
    if (document.hidden) {
      attempt += 1;
      stopStream();
    } else if (!stream) {
      open(...wishes);
    }
  });

  fileInput.addEventListener('change', () => {
    const file = fileInput.files && fileInput.files[0];
    fileInput.value = '';  // the same photo picked again is a change too
    if (!file || !opened) return;
    const mine = attempt;
    takePicked(file).then((canvas) => {
      if (!opened || mine !== attempt) return;
      picked = canvas;
      pickedCount += 1;
      showPicker('');
    }, (error) => {
      if (!opened || mine !== attempt) return;
      console.warn(`the picture could not be read: ${error && error.message}`);
      showPicker('unreadable');
    });
  });

  return { open, close, frameSize, read };
})();
