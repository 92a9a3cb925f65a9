// The CRT look on the page (?crt=1, the C key), drawn by WebGL 2 with the
// shaders the window uses (app/crt_gl/), from the tables and constants the
// module hands over for the canvas's size (app/web/page_crt.cpp); what it
// shows is told in app/picture/crt_look.h. Pass 1 runs only over the scan
// lines that changed; pass 2 draws the whole canvas after it. Where WebGL 2
// or float targets are missing there is no CRT screen, and the picture stays sharp.

const kCrtShaderPrefix = "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";

// The screen for `canvas`, or null where it cannot be had.
function makeCrtScreen(canvas) {
  const gl = canvas.getContext("webgl2", {
    alpha: false, antialias: false, depth: false, stencil: false, premultipliedAlpha: false,
  });
  if (!gl || !gl.getExtension("EXT_color_buffer_float")) return null;
  const compile = (kind, source) => {
    const shader = gl.createShader(kind);
    gl.shaderSource(shader, kCrtShaderPrefix + source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
    return shader;
  };
  const link = (fragment) => {
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl.VERTEX_SHADER, crtShaders.quad));
    gl.attachShader(program, compile(gl.FRAGMENT_SHADER, fragment));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    return program;
  };
  let along;
  let down;
  try {
    along = link(crtShaders.along);
    down = link(crtShaders.down);
  } catch (error) {
    console.warn("velkor: no CRT look:", error);
    return null;
  }
  const texture = () => {
    const made = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, made);
    for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
      [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]]) {
      gl.texParameteri(gl.TEXTURE_2D, name, value);
    }
    return made;
  };
  const frame = texture();
  const columnTaps = texture();
  const lineTaps = texture();
  const light = texture();
  const target = gl.createFramebuffer();
  gl.bindVertexArray(gl.createVertexArray());
  const uniform = (program, name) => gl.getUniformLocation(program, name);
  gl.useProgram(along);
  gl.uniform1i(uniform(along, "frame"), 0);
  gl.uniform1i(uniform(along, "columnTaps"), 1);
  gl.useProgram(down);
  gl.uniform1i(uniform(down, "along"), 0);
  gl.uniform1i(uniform(down, "lineTaps"), 1);
  gl.uniform2i(uniform(down, "origin"), 0, 0);

  const tables = new Map();  // by the frames' size, for the wanted size
  let held = null;  // the tables the textures hold
  const uploadTable = (into, table) => {
    gl.bindTexture(gl.TEXTURE_2D, into);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.R32F, table.width, table.height, 0, gl.RED, gl.FLOAT, table.values);
  };
  const hold = (made) => {
    canvas.width = made.width;
    canvas.height = made.height;
    const scale = window.devicePixelRatio || 1;
    canvas.style.width = `${made.width / scale}px`;
    canvas.style.height = `${made.height / scale}px`;
    gl.bindTexture(gl.TEXTURE_2D, frame);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, made.sourceWidth, made.sourceHeight, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    uploadTable(columnTaps, made.columns);
    uploadTable(lineTaps, made.lines);
    gl.bindTexture(gl.TEXTURE_2D, light);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA32F, made.width, made.sourceHeight, 0, gl.RGBA, gl.FLOAT, null);
    gl.bindFramebuffer(gl.FRAMEBUFFER, target);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, light, 0);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.useProgram(along);
    gl.uniform1f(uniform(along, "monitorGamma"), made.monitorGamma);
    gl.useProgram(down);
    gl.uniform1i(uniform(down, "rows"), made.height);
    gl.uniform1i(uniform(down, "stripeWidth"), made.stripeWidth);
    gl.uniform1f(uniform(down, "maskDim"), made.maskDim);
    gl.uniform1f(uniform(down, "maskGain"), made.maskGain);
    gl.uniform1f(uniform(down, "displayGamma"), made.displayGamma);
    held = made;
  };

  return {
    wanted: { width: 0, height: 0 },  // the canvas's size on the page, in device pixels
    // Asks for the look at width x height; it comes once the module has sent its tables.
    want(width, height) {
      if (width === this.wanted.width && height === this.wanted.height) return;
      this.wanted = { width, height };
      tables.clear();
    },
    take(made) {
      if (made.width === this.wanted.width && made.height === this.wanted.height) {
        tables.set(`${made.sourceWidth}x${made.sourceHeight}`, made);
      }
    },
    // Whether `image` can be drawn at the wanted size.
    ready(image) { return tables.has(`${image.width}x${image.height}`); },
    // Draws `image` (ImageData), whose rows [top, bottom) differ from the
    // image drawn before; `whole`: draw it all.
    draw(image, top, bottom, whole) {
      const made = tables.get(`${image.width}x${image.height}`);
      if (made !== held) {
        hold(made);
        whole = true;
      }
      if (whole) {
        top = 0;
        bottom = image.height;
      }
      if (top >= bottom) return;
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, frame);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, top, image.width, bottom - top, gl.RGBA, gl.UNSIGNED_BYTE,
                       image.data.subarray(top * image.width * 4, bottom * image.width * 4));
      gl.activeTexture(gl.TEXTURE1);
      gl.bindTexture(gl.TEXTURE_2D, columnTaps);
      gl.bindFramebuffer(gl.FRAMEBUFFER, target);
      gl.viewport(0, 0, made.width, made.sourceHeight);
      gl.enable(gl.SCISSOR_TEST);
      gl.scissor(0, top, made.width, bottom - top);
      gl.useProgram(along);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
      gl.disable(gl.SCISSOR_TEST);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, light);
      gl.activeTexture(gl.TEXTURE1);
      gl.bindTexture(gl.TEXTURE_2D, lineTaps);
      gl.viewport(0, 0, made.width, made.height);
      gl.useProgram(down);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
    },
  };
}
